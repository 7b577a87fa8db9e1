// The standalone simulator program on a pseudo-terminal of its own, for
// the tests that reach it as a "serial:" path.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

extern char **environ;

class PtyProgram {
public:
    PtyProgram() = default;
    PtyProgram(const PtyProgram &) = delete;
    PtyProgram &operator=(const PtyProgram &) = delete;
    // A program the test left running is ended with it.
    ~PtyProgram() {
        int status = 0;
        Stop(&status);
    }
    // Runs the program with the argument and reads the port it prints:
    // 0, the error of posix_spawn, or -1 when no port came.
    int Start(const char *program, const char *argument) { return Start(program, {argument}); }
    int Start(const char *program, std::initializer_list<const char *> arguments) {
        int out[2];
        if (pipe(out) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> words = {program};
        for (const char *a : arguments) words.emplace_back(a);
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = fdopen(out[0], "r");
        if (rc != 0) {
            pid_ = -1;
            return rc;
        }
        char port[256] = {};
        if (output_ == nullptr || fgets(port, sizeof port, output_) == nullptr) return -1;
        port[strcspn(port, "\n")] = '\0';
        port_ = port;
        return 0;
    }
    // The pseudo-terminal the program serves.
    const std::string &Port() const { return port_; }
    // The next line the program printed after the port, without its end;
    // empty when it printed none.
    std::string NextLine() {
        char line[512] = {};
        if (output_ == nullptr || fgets(line, sizeof line, output_) == nullptr) return std::string();
        line[strcspn(line, "\n")] = '\0';
        return line;
    }
    // Ends the program with SIGTERM and gives its wait status; false when
    // there was none to wait for.
    bool Stop(int *status) {
        bool waited = false;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waited = waitpid(pid_, status, 0) == pid_;
            pid_ = -1;
        }
        if (output_ != nullptr) fclose(output_);
        output_ = nullptr;
        return waited;
    }

private:
    pid_t pid_ = -1;
    FILE *output_ = nullptr;
    std::string port_;
};
