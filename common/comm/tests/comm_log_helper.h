// Makes a file writer the default log for one test and reads it back.
#pragma once

#include <string>

#include "common/log.h"

class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    std::string Text() const;

private:
    std::string path_;
    log_t log_;
};
