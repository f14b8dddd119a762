// Helpers for the tests that run the sorvanta-export program: a scratch folder, theme files
// written from their 25 fields, and a run of the program with its output caught.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare environ. RunProgram hands it to posix_spawn, so the
// child inherits the environment of the test.
extern char** environ;

namespace export_test {

// The object owns its directory from construction to destruction. Pass it by reference, as the
// helpers here do: a copy would hold the same path, and the first of the two to be destroyed would
// delete the folder under the other.
struct ScratchFolder {
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvanta-export-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
        // path copies the result before pattern goes out of scope.
        path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        // With an error_code, remove_all reports a failed removal there and not by a
        // filesystem_error, which must not escape a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    // Every name in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::filesystem::path path;
};

// The fields of a theme file in file order; slots in playing order.
struct Theme {
    std::string key = "0";
    std::string meter = "8";
    std::string bpm = "120";
    std::string bassProgram = "33";
    std::string trebleProgram = "1";
    std::string arpeggio = "0";
    std::array<std::string, 16> slots = {"O1/0", "0", "0", "0", "0", "0", "0", "0",
                                         "0",    "0", "0", "0", "0", "0", "0", "0"};
    std::string rangeNote = "60";
    std::string trebleVelocity = "100";
    std::string bassVelocity = "90";
};

// Writes 6 + 16 + 3 = 25 tokens, replacing a file of the same name, and returns the path so that a
// call can stand inside an argument list.
inline std::string WriteTheme(const ScratchFolder& folder, const std::string& name, const Theme& theme) {
    std::vector<std::string> tokens = {theme.key, theme.meter, theme.bpm, theme.bassProgram,
                                       theme.trebleProgram, theme.arpeggio};
    tokens.insert(tokens.end(), theme.slots.begin(), theme.slots.end());
    tokens.insert(tokens.end(), {theme.rangeNote, theme.trebleVelocity, theme.bassVelocity});
    std::string text;
    // The separator goes before every token but the first, so the file ends right after
    // bassVelocity with no final line break.
    for (std::size_t i = 0; i < tokens.size(); ++i) text += (i ? "\r\n" : "") + tokens[i];
    const std::string path = folder / name;
    // The temporary stream is closed at the end of this statement, so the whole text is written
    // before a program is given the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A file that can't be opened gives an empty string.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines, and empty text
// gives none.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct ProgramRun {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `args`, standard output and error caught in files of a scratch folder.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    ScratchFolder capture;
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens these files as its descriptors 1 and 2. Unlike pipes, files can't fill up
    // and block it while the parent waits.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ProgramRun run;
    pid_t pid = 0;
    // posix_spawn does not search PATH, so program must be a path. It returns an error number on
    // failure, and status then stays -1.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int wstatus = 0;
        // Waiting comes before reading, so both files hold the child's finished output.
        waitpid(pid, &wstatus, 0);
        if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadBytes(outPath);
    run.err = ReadBytes(errPath);
    return run;
}

inline ProgramRun RunExport(const std::vector<std::string>& args) {
    return RunProgram(SORVANTA_EXPORT_PATH, args);
}

}  // namespace export_test
