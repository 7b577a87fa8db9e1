// A log at debug level into a file of a folder of its own, for tests that
// read the trace lines a driver writes; the folder goes with it.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/log.h"

class TraceFile {
public:
    TraceFile() {
        memset(&log_, 0, sizeof log_);
        char dir[] = "/tmp/qvxtraceXXXXXX";
        if (mkdtemp(dir) == nullptr) return;
        dir_ = dir;
        path_ = dir_ + "/trace.log";
        open_ = log_open(&log_, path_.c_str(), "qvxs") == 0;
        if (open_) log_set_level(&log_, LOG_LEVEL_DEBUG);
    }
    ~TraceFile() {
        Close();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

    // False when the folder or the log could not be made.
    bool ok() const { return open_; }
    log_t *log() { return &log_; }
    const std::string &path() const { return path_; }
    void Close() {
        if (open_) log_close(&log_);
        open_ = false;
    }
    // What the file holds now.
    std::string Text() const {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    log_t log_;
    std::string dir_;
    std::string path_;
    bool open_ = false;
};
