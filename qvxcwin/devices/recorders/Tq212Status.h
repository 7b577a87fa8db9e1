// The TQ-212 read from a copy of its live status record: the device's
// state, its two channels against their thresholds, and the texts and
// colours its device windows show. The record is the server's; these are
// its fields under the names the desktop program gives them. Everything
// here is a plain function of the copy, so the pages and the tests work
// without a device.
#pragma once

#include <cstdint>
#include <string>

#include <wx/colour.h>
#include <wx/string.h>

#include "common/records/tq212_records.h"

// The states of GetState.
enum Tq212State {
    k_tq212_idle = 1,          // memory erased, no mission
    k_tq212_stopped = 2,       // stopped with data in memory
    k_tq212_logging = 3,
    k_tq212_waiting_key = 4,   // waiting for the start key
    k_tq212_delayed = 5,       // waiting for a delayed start
    k_tq212_auto_stopped = 6,  // the mission ended by itself
};

constexpr int k_tq212_channels = 2;  // temperature, humidity

class Tq212Status {
public:
    Tq212Status() = default;
    explicit Tq212Status(const tq212_status_t &record) : m_r(record) {}

    const tq212_status_t &Record() const { return m_r; }
    tq212_status_t &Record() { return m_r; }

    uint16_t SerialNumber() const { return m_r.generation; }
    uint8_t FirmwareMajor() const { return m_r.version_b[0]; }
    // The firmware's middle number: 2 makes the AC T counter signed with
    // two decimals.
    uint8_t AcVariant() const { return m_r.version_b[1]; }
    // The firmware's last number: 0 keeps the start key in the settings
    // flags, above 3 the device counts down to a planned start and end.
    uint8_t Generation() const { return m_r.version_b[2]; }
    uint16_t ConfigWord() const { return m_r.state[0]; }
    uint16_t StateWord() const { return m_r.state[1]; }
    uint16_t Battery() const { return m_r.state[2]; }  // hundredths of a volt
    uint16_t ServiceCounter() const { return m_r.state[3]; }
    uint16_t ErrorWord() const { return m_r.flags; }
    uint16_t StartCountdown() const { return m_r.state5; }  // minutes
    uint16_t PlannedSamples() const { return m_r.state6; }  // 0: no planned end
    int16_t Temperature() const { return m_r.temperature; }
    int16_t Humidity() const { return m_r.humidity; }
    uint32_t DeviceClock() const { return m_r.device_time; }
    uint32_t CalibrationTime() const { return m_r.stamp; }
    const tq212_settings_t &Settings() const { return m_r.settings; }
    uint16_t Interval() const { return m_r.settings.interval; }  // minutes
    uint16_t SettingsFlags() const { return m_r.settings.mission_flags; }
    uint16_t StartDelay() const { return m_r.settings.start_delay; }  // minutes
    // -1: no log information; below -1 while the server copies the log.
    int16_t LogWord() const { return m_r.log_count; }
    // Tenths of a percent: memory use, or the copy's progress.
    int16_t LogFill() const { return m_r.log_progress; }
    int32_t FirstRecordTime() const { return m_r.log_first; }  // -1: none
    int32_t LastRecordTime() const { return m_r.log_last; }
    // The identifier texts and the password as the device keeps them
    // (CP1250).
    std::string DeviceNameBytes() const;
    std::string DescriptionBytes() const;
    std::string PasswordBytes() const;
    wxString DeviceName() const;
    wxString Description() const;

    int GetState() const;
    // Logging or waiting for its start (states 3, 4, 5).
    bool IsRecording() const;
    // A mission logs or waits to start, as the device's state word says.
    bool IsMissionActive() const;
    bool IsMemoryErased() const { return (StateWord() & 0x0001) != 0; }
    bool HasHumidity() const { return (ConfigWord() & 0x0001) != 0; }
    bool IsServiceMode() const { return (ConfigWord() & 0x0002) != 0; }
    bool HasStartTimeSupport() const { return Generation() > 3; }
    bool IsSecondGeneration() const { return Generation() >= 2; }
    bool IsChannelPresent(int channel) const { return channel != 1 || HasHumidity(); }

    // Channel 0 temperature, 1 humidity, in tenths; thresholds of the
    // settings block, compared signed.
    int16_t Value(int channel) const;
    int16_t LowThreshold(int channel) const;
    int16_t HighThreshold(int channel) const;
    bool IsBelowLow(int channel) const { return Value(channel) < LowThreshold(channel); }
    bool IsAboveHigh(int channel) const { return HighThreshold(channel) < Value(channel); }
    // A present channel beyond a threshold.
    bool HasThresholdAlarm() const;
    bool HasMeasurementError(int channel) const;

    // "T" / "Temperatura", "RH" / "Wilgotność"; lower_first lowers the long
    // name's first letter.
    static wxString GetChannelName(int channel, bool short_form, bool lower_first);
    // "T - alarm dolny", "RH - brak danych": the names of the live log's
    // threshold lines.
    static wxString GetChannelEventText(int channel, bool low, bool high, bool no_data);

    // The remarks, one a line ("\r\n" between), and their count.
    int GetRemarksText(wxString &out) const;
    wxString GetRemarksText() const;
    // "Odczyt pamięci rejestracji: 12.5 %" while the server copies the log.
    wxString GetReadProgressText() const;
    wxString GetLogWordText() const;
    wxString GetMemoryUsageText() const;
    wxString GetFirstRecordTimeText() const;
    wxString GetLastRecordTimeText() const;
    wxString GetIntervalText() const;
    // What the device does with a full memory: "NADPISYWANIE" or "ZATRZYMANIE".
    wxString GetWhenFullText() const;
    // Whether an alarm stays on until the memory is erased: "ZATRZASKIWANIE"
    // or "BEZ ZATRZASKIWANIA".
    wxString GetLatchText() const;
    // The state line of the device window, and its colour.
    wxString GetStartText() const;
    wxColour GetStartTextColor() const;
    // When the mission ends, and its colour (blue for a planned end).
    wxString GetPlannedEndText() const;
    wxColour GetPlannedEndColor() const;

private:
    bool PlannedEnd() const { return HasStartTimeSupport() && PlannedSamples() != 0; }
    bool LogUnknown() const { return LogWord() == -1 && LogFill() == -1; }

    tq212_status_t m_r{};
};

// The temperature readings outside the sensor's range, and their texts:
// "----- " below it, "ZW. " above it; empty for a reading.
constexpr int16_t k_tq212_below_range = INT16_MIN, k_tq212_above_range = INT16_MIN + 1;
wxString Tq212OutOfRangeText(int16_t raw);

// "%s%u%c%u ": a value in tenths with its sign and the client's decimal
// separator, and the blank after it.
wxString Tq212TenthsText(int32_t tenths);
