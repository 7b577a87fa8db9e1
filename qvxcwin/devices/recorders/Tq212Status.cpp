/*
 * Turns the raw words of a status record into a device state and into the texts and colours shown
 * for it. GetState reduces the state word, start delay and settings to one of six states, and the
 * recording test, remarks, interval, start and planned-end methods build on it. Several texts
 * first test the low battery, missing log and log error conditions, which take precedence over the
 * state. No method here changes the record, so calls may come in any order.
 */
#include "qvxcwin/devices/recorders/Tq212Status.h"

#include <cstdlib>
#include <cstring>

#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/common/StatusColours.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The state word's bits.
constexpr uint16_t k_erased = 0x0001, k_logging = 0x0002, k_mission = 0x0004, k_log_error = 0x0808,
                   k_clock_error = 0x0080, k_calibration_error = 0x0200, k_low_battery = 0x1000,
                   k_waiting_key = 0x2000, k_auto_stopped = 0x4000;

// A text that fills its field may have no terminator, so the search for one stops at the field's
// size.
std::string bounded(const char *text, size_t size) { return std::string(text, strnlen(text, size)); }

wxString date_time(int64_t time) {
    wxString text;
    FormatDateTime(text, time, true);
    return text;
}

bool stopped(int state) { return state == k_tq212_idle || state == k_tq212_stopped || state == k_tq212_auto_stopped; }

}  // namespace

wxString Tq212OutOfRangeText(int16_t raw) {
    if (raw == k_tq212_below_range) return "----- ";
    if (raw == k_tq212_above_range) return "ZW. ";
    return wxString();
}

// The sign is written separately because the division drops it for small values: -5 gives
// magnitude 5 and the text "-0.5 " with a point as separator, not "0.5 ".
wxString Tq212TenthsText(int32_t tenths) {
    const unsigned magnitude = static_cast<unsigned>(std::abs(static_cast<long>(tenths)));
    return wxString::Format("%s%u%c%u ", tenths < 0 ? "-" : "", magnitude / 10, GetFormatOptions().DecimalSeparator(),
                            magnitude % 10);
}

std::string Tq212Status::DeviceNameBytes() const { return bounded(m_r.ident.text1, sizeof m_r.ident.text1); }
std::string Tq212Status::DescriptionBytes() const { return bounded(m_r.ident.text2, sizeof m_r.ident.text2); }
std::string Tq212Status::PasswordBytes() const { return bounded(m_r.password.text, sizeof m_r.password.text); }
wxString Tq212Status::DeviceName() const { return FromCp1250(DeviceNameBytes()); }
wxString Tq212Status::Description() const { return FromCp1250(DescriptionBytes()); }

// The order of the tests decides between overlapping bits. The automatic stop wins over
// everything; then 0x0003 is delayed if a start delay is set and logging otherwise, while 0x0002
// is logging whatever the delay. With the mission bit but no logging bit, 0x0005 is logging and
// 0x0004 is stopped. Only an erased memory with neither bit can be idle or waiting for the key.
int Tq212Status::GetState() const {
    const uint16_t w = StateWord();
    if ((w & k_auto_stopped) != 0) return k_tq212_auto_stopped;
    if ((w & k_logging) != 0) return (w & k_erased) != 0 && StartDelay() != 0 ? k_tq212_delayed : k_tq212_logging;
    if ((w & k_mission) != 0) return (w & k_erased) != 0 ? k_tq212_logging : k_tq212_stopped;
    if ((w & k_erased) == 0) return k_tq212_stopped;
    // Erased and idle: the newer devices report the wait for the key, the
    // first ones only keep it in their settings.
    const bool waiting = Generation() != 0 ? (w & k_waiting_key) != 0 : (SettingsFlags() & 0x0002) != 0;
    return waiting ? k_tq212_waiting_key : k_tq212_idle;
}

bool Tq212Status::IsRecording() const {
    const int s = GetState();
    return s == k_tq212_logging || s == k_tq212_waiting_key || s == k_tq212_delayed;
}

// Reads the bits besides the state, so it can differ from IsRecording: 0x4002 is active here
// although GetState reports an automatic stop. With data in memory the mission bit alone (0x0004)
// does not count, but together with the logging bit (0x0006) it does.
bool Tq212Status::IsMissionActive() const {
    const uint16_t w = StateWord();
    const int s = GetState();
    const bool active = (w & (k_logging | k_mission)) != 0 || s == k_tq212_waiting_key || s == k_tq212_delayed;
    if ((w & k_erased) != 0) return active;
    return active && (w & (k_logging | k_mission)) != k_mission;
}

int16_t Tq212Status::Value(int channel) const {
    return channel == 0 ? Temperature() : channel == 1 ? Humidity() : 0;
}

// The alarm array holds both low thresholds first, then both high ones: indexes 0 and 1 are low, 2
// and 3 high. Another channel gets 0 here, in HighThreshold and in Value, so it never compares as
// beyond a threshold.
int16_t Tq212Status::LowThreshold(int channel) const {
    return channel == 0 || channel == 1 ? m_r.settings.alarm[channel] : 0;
}

int16_t Tq212Status::HighThreshold(int channel) const {
    return channel == 0 || channel == 1 ? m_r.settings.alarm[2 + channel] : 0;
}

// A value equal to its threshold raises no alarm, as both comparisons are strict. Without
// humidity, channel 1 is skipped whatever its value holds.
bool Tq212Status::HasThresholdAlarm() const {
    for (int ch = 0; ch < k_tq212_channels; ch++)
        if (IsChannelPresent(ch) && (IsBelowLow(ch) || IsAboveHigh(ch))) return true;
    return false;
}

bool Tq212Status::HasMeasurementError(int channel) const {
    if (channel == 0) return (ErrorWord() & 0x0004) != 0;
    if (channel == 1) return (ErrorWord() & 0x0008) != 0;
    return false;
}

wxString Tq212Status::GetChannelName(int channel, bool short_form, bool lower_first) {
    if (channel != 0 && channel != 1) return wxString();
    if (short_form) return channel == 0 ? "T" : "RH";
    wxString name = LoadString(channel == 0 ? 461 : 462);
    if (lower_first) name = name.Left(1).Lower() + name.Mid(1);
    return name;
}

// Only one event is named: low goes before high, and high before missing data. With no flag set
// the text ends after the dash.
wxString Tq212Status::GetChannelEventText(int channel, bool low, bool high, bool no_data) {
    wxString event;
    if (low) event = LoadString(kRecorderLowAlarmEvent);
    else if (high) event = LoadString(kRecorderHighAlarmEvent);
    else if (no_data) event = LoadString(kRecorderNoDataEvent);
    return wxString::Format("%s - %s", GetChannelName(channel, true, false), event);
}

// Fills out afresh and returns the number of lines. Device faults come first, then the threshold
// alarms by channel, and the logging-off line last.
int Tq212Status::GetRemarksText(wxString &out) const {
    out.clear();
    int count = 0;
    auto add = [&](const wxString &line) {
        if (count++ > 0) out += "\r\n";
        out += line;
    };
    const uint16_t w = StateWord();
    if (IsServiceMode()) add(LoadString(kTq212ServiceModeLine));
    // The log error mask has two bits, and either one is enough.
    if ((w & k_log_error) != 0) add(LoadString(kTq212LogErrorLine));
    if ((w & k_clock_error) != 0) add(LoadString(kTq212ClockErrorLine));
    if ((w & k_calibration_error) != 0) add(LoadString(kTq212CalibrationErrorLine));
    if ((w & k_low_battery) != 0) add(LoadString(kTq212WeakBatteryLine));
    if (HasMeasurementError(0)) add(LoadString(kTq212TempErrorLine));
    if (HasMeasurementError(1)) add(LoadString(kTq212RhErrorLine));
    for (int ch = 0; ch < k_tq212_channels; ch++) {
        if (!IsChannelPresent(ch)) continue;
        const wxString name = GetChannelName(ch, false, false);
        if (IsBelowLow(ch)) add(wxString::Format("%s - %s", name, LoadString(kRecorderLowAlarmLine)));
        if (IsAboveHigh(ch)) add(wxString::Format("%s - %s", name, LoadString(kRecorderHighAlarmLine)));
    }
    if (stopped(GetState())) add(LoadString(kTq212LoggingOff));
    return count;
}

wxString Tq212Status::GetRemarksText() const {
    wxString text;
    GetRemarksText(text);
    return text;
}

// Needs a negative log word and a positive fill; a fill of 125 is passed on as 12 and 5.
wxString Tq212Status::GetReadProgressText() const {
    if (LogWord() >= 0 || LogFill() <= 0) return wxString();
    const unsigned fill = static_cast<unsigned>(LogFill());
    return wxString::Format(LoadString(kTq212ReadProgress), fill / 10, fill % 10);
}

wxString Tq212Status::GetLogWordText() const {
    if (LogWord() == -1) return wxString();
    return wxString::Format("%d ", LogWord());
}

wxString Tq212Status::GetMemoryUsageText() const {
    if (LogWord() == -1) return wxString();
    // Tenths of a percent; a negative fill is no use.
    const unsigned fill = LogFill() > 0 ? static_cast<unsigned>(LogFill()) : 0;
    return wxString::Format("%u%c%u %% ", fill / 10, GetFormatOptions().DecimalSeparator(), fill % 10);
}

wxString Tq212Status::GetFirstRecordTimeText() const {
    if (LogWord() == -1 || FirstRecordTime() == -1) return wxString();
    // Going through uint32_t keeps a time with the top bit set positive; widened directly from
    // int32_t it would become a date before 1970. The -1 for no record is therefore tested first.
    return date_time(static_cast<uint32_t>(FirstRecordTime())) + " ";
}

wxString Tq212Status::GetLastRecordTimeText() const {
    if (LogWord() == -1 || LastRecordTime() == -1) return wxString();
    return date_time(static_cast<uint32_t>(LastRecordTime())) + " ";
}

// A low battery shows the interval even when the log is unknown or faulty or the device is
// stopped, since it is tested first.
wxString Tq212Status::GetIntervalText() const {
    const uint16_t w = StateWord();
    const wxString minutes = wxString::Format("%u min", unsigned{Interval()});
    if ((w & k_low_battery) != 0) return minutes;
    if (LogUnknown() || (w & k_log_error) != 0) return wxString();
    return stopped(GetState()) ? wxString("-") : minutes;
}

wxString Tq212Status::GetWhenFullText() const {
    return LoadString((SettingsFlags() & 0x0001) != 0 ? kTq212Overwrite : kTq212StopWhenFull);
}

wxString Tq212Status::GetLatchText() const {
    // The bit is inverted: set means that alarms do not latch.
    return LoadString((SettingsFlags() & 0x0004) != 0 ? kTq212NotLatching : kTq212Latching);
}

// Keep the order of these tests the same as in GetStartTextColor, or the text and its colour would
// describe different conditions.
wxString Tq212Status::GetStartText() const {
    const uint16_t w = StateWord();
    if ((w & k_low_battery) != 0) return LoadString(kTq212StateWeakBattery);
    if (LogUnknown()) return wxString();
    if ((w & k_log_error) != 0) return LoadString(kTq212StateError);
    const unsigned d = StartDelay();
    switch (GetState()) {
    case k_tq212_logging: return LoadString(kTq212StateOn);
    case k_tq212_waiting_key:
        if (d == 0) return LoadString(kTq212KeyStartOff);
        // Exactly 60 stays in the minutes form; 90 gives 1 and 30.
        if (d > 60) return wxString::Format(LoadString(kTq212KeyStartHours), d / 60, d % 60);
        return wxString::Format(LoadString(kTq212KeyStartMinutes), d);
    case k_tq212_delayed:
        if (HasStartTimeSupport()) {
            // Counts from the next full minute after the device clock: clock 125 with countdown 3
            // gives 120 + 60 + 180 = 360.
            const int64_t start = int64_t{DeviceClock()} / 60 * 60 + 60 + 60 * int64_t{StartCountdown()};
            return wxString::Format(LoadString(kTq212StartFrom), date_time(start));
        }
        if (d > 60) return wxString::Format(LoadString(kTq212DelayHours), d / 60, d % 60);
        return wxString::Format(LoadString(kTq212DelayMinutes), d);
    case k_tq212_auto_stopped: return LoadString(kTq212AutoStopped);
    case k_tq212_idle:
    case k_tq212_stopped: return LoadString(kTq212StateOff);
    default: return "-";
    }
}

wxColour Tq212Status::GetStartTextColor() const {
    const uint16_t w = StateWord();
    if ((w & k_low_battery) != 0) return k_red;
    if (LogUnknown()) return k_black;
    if ((w & k_log_error) != 0) return k_red;
    switch (GetState()) {
    case k_tq212_logging: return k_green;
    case k_tq212_waiting_key:
    case k_tq212_delayed: return k_blue;
    case k_tq212_idle:
    case k_tq212_stopped:
    case k_tq212_auto_stopped: return k_red;
    default: return k_black;
    }
}

// Gives a date while logging or delayed and a duration while waiting for the key, when the start
// is not known yet. A planned end implies at least one sample, so n - 1 does not go negative.
wxString Tq212Status::GetPlannedEndText() const {
    const bool planned = PlannedEnd();
    const int64_t n = PlannedSamples(), i = Interval(), clock = DeviceClock();
    switch (GetState()) {
    case k_tq212_logging: {
        if (!planned) return LoadString(kTq212Manual);
        const int64_t last = LastRecordTime();
        // Before the first record the end counts from the next minute.
        const int64_t end = last < 1 ? clock + (n - 1) * 60 * i - clock % 60 + 60 : last + n * i * 60;
        return date_time(end);
    }
    case k_tq212_waiting_key: {
        if (!planned) return LoadString(kTq212Manual);
        // The first sample falls at the start, so n samples span n - 1 intervals: 13 samples at 5
        // minutes give 60, shown as minutes, and 14 give 65, shown as 1 and 5.
        const auto m = static_cast<unsigned>((n - 1) * i);
        if (m < 61) return wxString::Format(LoadString(kTq212PlannedMinutes), m);
        return wxString::Format(LoadString(kTq212PlannedHours), m / 60, m % 60);
    }
    case k_tq212_delayed:
        if (!planned) return LoadString(kTq212Manual);
        // The start time from GetStartText plus n - 1 intervals: clock 125, countdown 3, n = 10
        // and i = 5 give 360 + 2700 = 3060.
        return date_time(clock + (int64_t{StartCountdown()} + (n - 1) * i + 1) * 60 - clock % 60);
    default: return wxString();
    }
}

// Blue covers the same three states in which GetPlannedEndText returns a text.
wxColour Tq212Status::GetPlannedEndColor() const { return PlannedEnd() && IsRecording() ? k_blue : k_black; }
