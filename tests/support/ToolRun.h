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
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return text;
}

// A tool started in the C locale, so its texts do not depend on the machine's settings; Wait()
// collects what it printed. Several can run at once.
class StartedTool {
public:
    // In `folder` when one is given, else in the caller's current folder.
    StartedTool(const char* program, const std::vector<std::string>& args,
                const std::string& folder = {}) {
        std::vector<std::string> env{"LC_ALL=C"};
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::string(*e).compare(0, 3, "LC_") != 0) env.emplace_back(*e);
        }
        std::vector<char*> envp, argv{const_cast<char*>(program)};
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argCopies(args);
        for (std::string& a : argCopies) argv.push_back(a.data());
        argv.push_back(nullptr);

        out_ = std::tmpfile();
        err_ = std::tmpfile();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fileno(out_), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fileno(err_), STDERR_FILENO);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    StartedTool(const StartedTool&) = delete;
    StartedTool& operator=(const StartedTool&) = delete;
    ~StartedTool() {
        if (out_ != nullptr) Wait();
    }

    ToolRun Wait() {
        ToolRun run;
        if (pid_ != 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        run.out = ReadWhole(out_);
        run.err = ReadWhole(err_);
        out_ = err_ = nullptr;
        return run;
    }

private:
    pid_t pid_ = 0;
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
};

inline ToolRun RunProgram(const char* program, const std::vector<std::string>& args) {
    return StartedTool(program, args).Wait();
}

inline ToolRun RunProgramIn(const std::string& folder, const char* program,
                            const std::vector<std::string>& args) {
    return StartedTool(program, args, folder).Wait();
}

}  // namespace vz::test
