/*
 * The constructor claims a unique temporary file and routes the default log into it; Text rereads
 * that file from the start on each call.
 */
#include "comm_log_helper.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

CapturedLog::CapturedLog() {
    char path[] = "/tmp/comm_log_XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    path_ = path;
    log_reset(&log_);
    log_open(&log_, path_.c_str(), "comm");
    log_set_level(&log_, LOG_LEVEL_INFO);
    log_set_default(&log_);
}

CapturedLog::~CapturedLog() {
    // Detached before the close, so the default never points at a closed log.
    log_set_default(nullptr);
    log_close(&log_);
    unlink(path_.c_str());
}

std::string CapturedLog::Text() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
