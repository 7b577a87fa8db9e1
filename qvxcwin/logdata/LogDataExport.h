// Writing logs into new files: a time range of the data set into a ".qdm"
// file, and the safe creation of such a file, which never leaves a half
// written file in place of an existing one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "qvxcwin/logdata/CLogData.h"

// Copies every entry of source into target, in directory order: records
// (type 2) and episodes (types 3 and 5) whose time lies in from..to (-1
// for either bound leaves that side open), texts and histograms whole but
// for the devices' start and stop times, which become the range's where it
// cuts them. A series with elements none of which lies in the range is
// left out.
void ExportLogRange(CLogData &source, CLogData &target, int64_t from, int64_t to);

// The bounds of an export for the range chooser's answer: preset 0
// ("wszystko") keeps every record and episode whatever its time, any other
// preset the chosen from..to.
struct ExportBounds {
    int64_t from;
    int64_t to;
};
ExportBounds ExportBoundsOf(int preset, int64_t from, int64_t to);

// A default file name made safe: blanks become "_", colons and slashes
// "-", and any other byte that is not a letter, digit, "." or "-" (a
// locale's date may hold more than these) "_".
std::string SafeFileName(std::string name);

// "logger_%s.qdm" (or another extension) with the date and time text,
// made safe.
std::string DefaultExportName(const std::string &date_time, const char *extension = ".qdm");

// The folder of a chosen file (the path up to its last "/"), "" without one.
std::string FolderOf(const std::string &path);

enum class SaveResult { kSaved, kCancelled, kFailed };

// Creates the log file path: asks its protection (Cancel: nothing is
// written, kCancelled), lets fill write the entries, then closes the file.
// The file is written beside path under a temporary name and renamed over
// path only when it is complete, so a failure leaves an existing file as it
// was; *failure (when given) gets the message of a failure, naming path.
SaveResult SaveLogFile(const std::string &path, LogDataPrompt &prompt, const std::function<void(CLogData &)> &fill,
                       LogDataMessage *failure);
