// A program run by a test, with its own environment; killed when the test
// ends without it.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The environment is this process's, with the given values set ("" to
    // unset).
    bool Start(const std::string &program, const std::vector<std::string> &args,
               const std::map<std::string, std::string> &environment);
    // Waits (at most timeout_ms) for the program to end: its exit status,
    // 128 + signal, or -1 when it still runs.
    int Wait(int timeout_ms);
    bool Running();
    void Kill();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_status = -1;
};
