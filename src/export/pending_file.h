// An output file that appears whole or not at all: written to a temporary file in the same
// folder and renamed over the target only when everything was written.
#pragma once

#include <cstddef>
#include <string>

class PendingFile {
public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();  // removes the temporary file unless Commit succeeded

    // Creates the temporary file beside `path`. False with `error` set (naming `path`).
    bool Create(const std::string& path, std::string& error);
    bool Write(const void* data, std::size_t size, std::string& error);
    // Closes the temporary file and renames it to the target.
    bool Commit(std::string& error);
    // Closes and removes the temporary file.
    void Discard();

private:
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
};
