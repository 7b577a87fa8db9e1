// Starting other programs: an argument vector through posix_spawn, never a
// shell, so no text of the command line is interpreted beyond its words.
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "common/cstr.h"
#include "common/err.h"
#include "common/sys.h"

extern char **environ;

namespace {

// Blank-separated words; double quotes group blanks into a word and are
// dropped.
std::vector<std::string> split_words(const char *line) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (const char *p = line; *p; ++p) {
        char c = *p;
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

int spawn(const std::vector<std::string> &words, const char *folder, pid_t *pid) {
    if (words.empty() || words[0].empty()) return ERR_INVALID_PARAMETER;
    std::vector<char *> argv;
    for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder != nullptr && *folder != '\0') posix_spawn_file_actions_addchdir_np(&actions, folder);
    // glibc reports a failed exec here, so a missing program is an error.
    int rc = posix_spawnp(pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? 0 : err_from_errno(rc);
}

uint32_t exit_code_of(int status) {
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return 0;
}

int wait_child(pid_t pid, int *status) {
    while (waitpid(pid, status, 0) < 0) {
        if (errno != EINTR) return err_from_system();
    }
    return 0;
}

// A child nobody waits for is reaped in the background, leaving no zombie.
void reap_later(pid_t pid) {
    std::thread([pid] {
        int status;
        wait_child(pid, &status);
    }).detach();
}

}  // namespace

int sys_run_program(const char *command_line, int wait, uint32_t *exit_code) {
    if (command_line == nullptr) return ERR_INVALID_PARAMETER;
    char line[260];
    cstr_copy(line, command_line, sizeof line);
    pid_t pid;
    int rc = spawn(split_words(line), nullptr, &pid);
    if (rc != 0) return rc;
    if (!wait) {
        reap_later(pid);
        return 0;
    }
    int status = 0;
    rc = wait_child(pid, &status);
    if (rc != 0) return rc;
    if (exit_code) *exit_code = exit_code_of(status);
    return 0;
}

int sys_run_elevated(const char *file, const char *parameters, const char *folder, int *result) {
    int rc = ERR_INVALID_PARAMETER;
    if (file != nullptr && *file != '\0') {
        std::vector<std::string> words{file};
        if (parameters != nullptr) {
            for (std::string &w : split_words(parameters)) words.push_back(std::move(w));
        }
        pid_t pid;
        rc = spawn(words, folder, &pid);
        if (rc == 0) reap_later(pid);
    }
    if (result) *result = rc;
    return 0;
}
