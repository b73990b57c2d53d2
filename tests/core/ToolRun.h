/*
 * Starts the program with posix_spawn, sends its output to two temporary files, waits for it to
 * end and then reads them back. Files keep taking output while the parent waits, where a full pipe
 * would block both sides.
 */
#pragma once
// Runs one of the command-line tools as a user would, capturing what it prints.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace vz::test {

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

inline std::string ReadWhole(std::FILE* file) {
    std::string text;
    // The child wrote through a duplicate of this descriptor, which shares its file offset, so the
    // position stands at the end of the output.
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return text;
}

// Runs the tool in the C locale, so its texts do not depend on the machine's settings.
inline ToolRun RunProgram(const char* program, const std::vector<std::string>& args) {
    std::vector<std::string> env{"LC_ALL=C"};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).compare(0, 3, "LC_") != 0) env.emplace_back(*e);
    }
    std::vector<char*> envp, argv{const_cast<char*>(program)};
    // Pointers are taken only once env is complete, since a growing vector would move its strings
    // and leave them dangling.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopies(args);
    for (std::string& a : argCopies) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
    pid_t pid = 0;
    ToolRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A tool killed by a signal gives -1, the same as one that never started.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadWhole(out);
    run.err = ReadWhole(err);
    return run;
}

}  // namespace vz::test
