/*
 * Runs a child through posix_spawn and follows it by m_pid, which Wait and Kill set back to -1
 * once the child is reaped. Wait polls and keeps the exit status for later calls, Running is a
 * Wait of no length, and Kill, also called by the destructor, ends a child that is left.
 */
#include "qvxcwin/testing/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char **environ;

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::string &program, const std::vector<std::string> &args,
                         const std::map<std::string, std::string> &environment) {
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; e++) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        // A name in the map is left out here, so its new value replaces the inherited one instead
        // of standing beside it.
        if (environment.count(name) == 0) env.push_back(entry);
    }
    for (const auto &[name, value] : environment)
        if (!value.empty()) env.push_back(name + "=" + value);
    std::vector<char *> envp, argv;
    // Pointers are taken only once env is complete, because a growing vector moves its strings.
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    m_status = -1;
    return posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0;
}

int ChildProcess::Wait(int timeout_ms) {
    if (m_pid <= 0) return m_status;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_pid = -1;
            // A child ended by SIGKILL (9) gives 137.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status;
        }
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ChildProcess::Running() { return m_pid > 0 && Wait(0) == -1; }

void ChildProcess::Kill() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    int status;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}
