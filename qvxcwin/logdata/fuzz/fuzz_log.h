// What the ".qdm" fuzz targets share: the input as a file that the program
// opens by its path (kept in memory), and the prompt that answers every
// password question with "fuzz", the password of the enciphered seeds.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "qvxcwin/logdata/CLogData.h"

namespace fuzz {

class FuzzFile {
public:
    FuzzFile(const uint8_t *data, size_t size) : fd_(memfd_create("qdm_fuzz", 0)) {
        if (fd_ < 0) return;
        if (write(fd_, data, size) != static_cast<ssize_t>(size)) return;
        std::snprintf(path_, sizeof path_, "/proc/self/fd/%d", fd_);
    }
    ~FuzzFile() {
        if (fd_ >= 0) close(fd_);
    }
    FuzzFile(const FuzzFile &) = delete;
    FuzzFile &operator=(const FuzzFile &) = delete;

    // Empty when the file could not be made.
    const char *path() const { return path_; }
    bool ok() const { return path_[0] != '\0'; }

private:
    int fd_;
    char path_[64] = {};
};

class FuzzPrompt : public LogDataPrompt {
public:
    bool AskPassword(const std::string &, std::string *password) override {
        *password = "fuzz";
        return true;
    }
    bool AskFileConfig(const std::string &, LogDataFileConfig *) override { return false; }
};

}  // namespace fuzz
