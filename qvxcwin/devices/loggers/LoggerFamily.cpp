/*
 * Turns raw integer readings into display text and runs the small steps around a logger's mission
 * start and read-out. The clock functions ask the user before they set anything, and their true
 * result lets the caller's command go on, even after a No. Nothing is kept between calls: the
 * device or dialog passed in carries the state.
 */
#include "qvxcwin/devices/loggers/LoggerFamily.h"

#include <cstdlib>
#include <cstring>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/FormatOptions.h"

namespace {

// How long a device takes to report the clock just set.
constexpr uint32_t k_clock_report_ms = 2000;

}  // namespace

// Widening first gives even the lowest int32_t a magnitude. The sign is printed apart because -5 /
// 10 is 0: with a comma as separator, -5 gives "-0,5" and the unit.
wxString LoggerTenths(int32_t tenths, const wxString &unit, const wxString &prefix) {
    const int64_t magnitude = std::llabs(static_cast<int64_t>(tenths));
    return wxString::Format("%s%s%u%c%u %s", prefix, tenths < 0 ? "-" : "", static_cast<unsigned>(magnitude / 10),
                            GetFormatOptions().DecimalSeparator(), static_cast<unsigned>(magnitude % 10), unit);
}

// The %02u keeps the zero of a small remainder: 2105 splits into 21 and 5 and reads "21,05", not
// "21,5".
wxString LoggerHundredths(int32_t hundredths, const wxString &unit, const wxString &prefix) {
    const int64_t magnitude = std::llabs(static_cast<int64_t>(hundredths));
    return wxString::Format("%s%s%u%c%02u %s", prefix, hundredths < 0 ? "-" : "",
                            static_cast<unsigned>(magnitude / 100), GetFormatOptions().DecimalSeparator(),
                            static_cast<unsigned>(magnitude % 100), unit);
}

bool LoggerCheckClock(CDeviceModel &device, int64_t offset, unsigned question) {
    if (offset >= -k_logger_clock_limit_s && offset <= k_logger_clock_limit_s) return true;
    if (!device.Ask(question, wxICON_QUESTION)) return true;
    return device.SetClock();
}

// After a No, or when device_clock returns nothing, offset keeps the lead it came with.
bool LoggerSyncClock(CDeviceModel &device, int64_t &offset, unsigned question,
                     const std::function<std::optional<int64_t>()> &device_clock) {
    if (offset >= -k_logger_clock_limit_s && offset <= k_logger_clock_limit_s) return true;
    if (!device.Ask(question, wxICON_QUESTION)) return true;
    if (!device.SetClock()) return false;
    // Without this wait device_clock could still return the clock from before the setting.
    GetClock().Sleep(k_clock_report_ms);
    if (const std::optional<int64_t> clock = device_clock()) offset = CDeviceModel::ClockOffset(*clock);
    return true;
}

bool LoggerEraseThenWrite(CDeviceModel &device, bool memory_empty, const RequestArgs &erase,
                          const RequestArgs &write) {
    return memory_empty ? device.Send(write) : device.EraseThenSend(erase, write);
}

bool LoggerReadoutProgress(CDialogConnectionProgress &dialog, int32_t value, uint32_t length, const void *data) {
    if (value != 1 || data == nullptr || length < 4) return false;
    int32_t percent = 0;
    // Copying the bytes works whatever the block's alignment.
    memcpy(&percent, data, sizeof percent);
    const wxString state = dialog.GetState().state;
    dialog.SetStatus(nullptr, &state, nullptr, percent);
    return true;
}
