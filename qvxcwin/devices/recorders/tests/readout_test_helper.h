// Reading a read-out's log back in tests: record series, software-alarm
// episodes and header texts by entry name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/logdata/CLogData.h"

struct LogEpisode {
    uint32_t start;
    uint32_t duration;
    std::string text;
    bool operator==(const LogEpisode &) const = default;
};

std::vector<qdm_cell_t> LogRecords(CLogData &log, const std::string &name);
std::vector<uint32_t> LogValues(CLogData &log, const std::string &name);
std::vector<uint32_t> LogTimes(CLogData &log, const std::string &name);
std::vector<LogEpisode> LogEpisodes(CLogData &log, const std::string &name);
std::string LogDescriptor(CLogData &log, const std::string &name);
std::map<std::string, std::string> LogTexts(CLogData &log);
// Every entry as "type name text count", in directory order.
std::vector<std::string> LogDirectory(CLogData &log);

// Fills a device's embedded log as a fetch without a request would: a
// header text, and with a series beside it when asked (then the log holds
// data for the models that want more than the header); false when the
// fetch does not finish.
bool FillLiveLog(LiveLog &live, CDeviceGeneric &device, bool with_series);
