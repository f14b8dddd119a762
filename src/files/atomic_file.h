// Files that appear whole or not at all. A new version is written beside the target, made
// durable, and renamed over it, so a failure or a kill at any moment leaves the previous file
// byte for byte (or no file) and no half-written one.
//
// The rules every write follows:
// - The temporary lives in the target's folder, so the rename stays on one file system. Where
//   the file system allows it is anonymous (O_TMPFILE) and gets a name only just before the
//   rename; elsewhere it is a hidden file named after this process (.sorvanta-PID-XXXX.tmp).
// - Each write first removes this user's temporaries in that folder whose process is gone.
// - An existing target keeps its mode; a target nobody may write is refused.
// - A symbolic link is written through: the file it leads to is replaced, the link stays. A link
//   that leads nowhere is replaced. In a sticky world-writable folder a link owned by neither
//   this user nor the folder's owner is refused, as the kernel refuses to follow it.
//
// Errors come back as false with a reason: one line naming the path and the cause.
// Any thread; one record belongs to one thread, which opens, writes and commits it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

struct AtomicFile {
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // abandons a file that was not committed

    int fd = -1;        // the temporary, open for writing
    int folderFd = -1;  // the target's folder
    std::string path;   // as the caller named it, for the reasons
    std::string name;   // the target's name in its folder, links resolved
    // The name the temporary has (named) or will have just before the rename (anonymous):
    // chosen at open, so a signal handler may unlink it without allocating.
    std::string temporaryName;
    std::string temporaryPath;  // the same with its folder
    bool anonymous = false;     // created with O_TMPFILE, not yet linked
};

// Resolves `path` as the rules above say and creates the temporary.
bool OpenAtomicFile(const std::string& path, AtomicFile& file, std::string& reason);
// Appends bytes to the temporary.
bool WriteAtomicFile(AtomicFile& file, const void* data, std::size_t size, std::string& reason);
// Overwrites bytes already written (a length field known only at the end).
bool PatchAtomicFile(AtomicFile& file, off_t offset, const void* data, std::size_t size,
                     std::string& reason);
// Syncs the temporary, renames it over the target and syncs the folder. On failure the target
// is as it was and the temporary is gone.
bool CommitAtomicFile(AtomicFile& file, std::string& reason);
// Closes and removes the temporary; the target is untouched.
void AbandonAtomicFile(AtomicFile& file);

// The whole cycle for bytes already in memory.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& reason);

// Removes this user's temporaries in the folder whose process no longer runs. Returns how many
// it removed.
int RemoveStaleTemporaries(int folderFd);
