/*
 * Carries the settings of a TQ-212 mission between the remembered configuration, the dialog's
 * fields and the settings block of the request. LoadRemembered and ToFields lead in, OnModeChanged
 * keeps the mode choices consistent while the dialog is open, and Apply followed by Settings leads
 * out. Start and stop are each held as a count and a moment, where 0 means not used, and a
 * successful Apply leaves at most one of each pair set.
 */
#include "qvxcwin/devices/recorders/Tq212MissionForm.h"

#include <cmath>
#include <cstdlib>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/devices/common/TimeUnits.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

constexpr const char *k_section = "TQ-212";
// The longest wait and the longest registration the device counts.
constexpr int64_t k_max_minutes = 0xFFFF, k_max_seconds = (k_max_minutes + 1) * 60;

std::optional<long> whole(const wxString &text, long min, long max) {
    long v = 0;
    if (!ParseWhole(text, v) || v < min || v > max) return std::nullopt;
    return v;
}

FormError error(unsigned message, int field, long icon = wxICON_WARNING) { return MakeFormError(message, field, icon); }

}  // namespace

const MissionTimingFields Tq212MissionForm::k_timing{kStartMode, kStopMode, kStartDelay, kDuration};

Tq212MissionForm::Tq212MissionForm(int64_t computer_now) : MissionTiming(computer_now) {}

void Tq212MissionForm::LoadRemembered(const CConfigTree &config) {
    m_tempMin = config.GetInt(k_section, "alarm1_min", 10);
    m_tempMax = config.GetInt(k_section, "alarm1_max", 30);
    m_humMin = config.GetInt(k_section, "alarm2_min", 30);
    m_humMax = config.GetInt(k_section, "alarm2_max", 90);
    m_overwrite = config.GetInt(k_section, "rollover", 1) != 0;
    m_startByKey = config.GetInt(k_section, "start_key", 0) != 0;
    m_alarmLatched = config.GetInt(k_section, "alarm_lock", 1) != 0;
    m_interval = config.GetInt(k_section, "sample_rate", 1);
    // 0 is below the least interval Apply accepts and would make ToFields show every duration as 0
    // minutes.
    if (m_interval == 0) m_interval = 1;
    m_startDelay = static_cast<uint32_t>(config.GetInt(k_section, "mis_delay", 0));
    // Goes through uint32_t before it widens to int64_t: StoreRemembered saves 2147483648 as a
    // negative 32-bit number, and this brings it back as 2147483648.
    m_startAt = static_cast<uint32_t>(config.GetInt(k_section, "mis_delay_time", 0));
    m_stopRecords = static_cast<uint32_t>(config.GetInt(k_section, "mis_end", 0));
    m_stopAt = static_cast<uint32_t>(config.GetInt(k_section, "mis_end_time", 0));
}

void Tq212MissionForm::StoreRemembered(CConfigTree &config) const {
    config.SetInt(k_section, "alarm1_min", m_tempMin);
    config.SetInt(k_section, "alarm1_max", m_tempMax);
    // Without the channel Apply sets both humidity thresholds to 0, and storing those would wipe
    // out the values remembered from a device that has it.
    if (m_humidityPresent) {
        config.SetInt(k_section, "alarm2_min", m_humMin);
        config.SetInt(k_section, "alarm2_max", m_humMax);
    }
    config.SetInt(k_section, "rollover", m_overwrite ? 1 : 0);
    config.SetInt(k_section, "start_key", m_startByKey ? 1 : 0);
    config.SetInt(k_section, "alarm_lock", m_alarmLatched ? 1 : 0);
    config.SetInt(k_section, "sample_rate", m_interval);
    config.SetInt(k_section, "mis_delay", static_cast<int32_t>(m_startDelay));
    config.SetInt(k_section, "mis_delay_time", static_cast<int32_t>(m_startAt));
    config.SetInt(k_section, "mis_end", static_cast<int32_t>(m_stopRecords));
    config.SetInt(k_section, "mis_end_time", static_cast<int32_t>(m_stopAt));
}

wxString Tq212MissionForm::Caption() const { return Tr("Ustawienia - ") + m_captionSuffix; }

wxString Tq212MissionForm::ThresholdText(int tenths) {
    const unsigned magnitude = static_cast<unsigned>(std::abs(tenths));
    return wxString::Format("%s%u%c%u ", tenths < 0 ? "-" : "", magnitude / 10, GetFormatOptions().DecimalSeparator(),
                            magnitude % 10);
}

std::optional<int> Tq212MissionForm::ReadThreshold(const wxString &text, int min, int max) {
    double x = 0;
    if (!ParseDecimal(text, x)) return std::nullopt;
    // Checked as a double before it narrows: "1e30" is out of range too.
    const double tenths = std::round(x * 10);
    // Rounding comes before the check: with a maximum of 850, 85.04 gives 850 and passes, while
    // 85.06 gives 851 and is refused. The negated form also refuses NaN, for which both
    // comparisons are false.
    if (!(tenths >= min && tenths <= max)) return std::nullopt;
    return static_cast<int>(tenths);
}

// Relies on a successful Apply: its limits of 255 for the interval and 65535 for the delay and the
// record count let the casts to 16 bits keep the values.
tq212_settings_t Tq212MissionForm::Settings() const {
    tq212_settings_t settings{};
    settings.interval = static_cast<uint16_t>(m_interval);
    // Latching is inverted on its way out: 0x0004 is set when the alarm is not latched.
    // Overwriting without the start key gives 0x0001 when latched and 0x0005 when not.
    settings.mission_flags =
        static_cast<uint16_t>((m_overwrite ? 0x0001 : 0) | (m_startByKey ? 0x0002 : 0) | (m_alarmLatched ? 0 : 0x0004));
    settings.start_delay = static_cast<uint16_t>(m_startDelay);
    settings.start_time = static_cast<int32_t>(m_startAt);
    settings.stop_count = static_cast<uint16_t>(m_stopRecords);
    settings.stop_time = static_cast<int32_t>(m_stopAt);
    // The registers' order: the lower thresholds, then the upper ones.
    settings.alarm[0] = static_cast<int16_t>(m_tempMin);
    settings.alarm[1] = static_cast<int16_t>(m_humMin);
    settings.alarm[2] = static_cast<int16_t>(m_tempMax);
    settings.alarm[3] = static_cast<int16_t>(m_humMax);
    return settings;
}

// Counts the record at the start and rounds a partial interval up: 60 minutes at 10 give 59 / 10 +
// 2 = 7, and 61 minutes give 8. Zero and negative durations come back unchanged, and Apply refuses
// them as fewer than one record. The interval must not be 0.
int64_t Tq212MissionForm::RecordsFor(int64_t minutes, int interval) {
    return minutes > 0 ? (minutes - 1) / interval + 2 : minutes;
}

wxString Tq212MissionForm::DescriptionLeft() const {
    if (m_descriptionMax == 0) return LoadString(kTq212NoDescriptionRoom);
    const auto used = static_cast<int>(Text(kDescription).length());
    // A text longer than the room leaves 0; without the max the negative difference would be shown
    // as a huge unsigned number.
    return wxString::Format(LoadString(kTq212DescriptionLeft), static_cast<unsigned>(std::max(0, m_descriptionMax - used)));
}

void Tq212MissionForm::ToFields() {
    SetText(kDescription, m_description);
    SetText(kTempMin, ThresholdText(m_tempMin));
    SetText(kTempMax, ThresholdText(m_tempMax));
    SetText(kHumMin, m_humidityPresent ? ThresholdText(m_humMin) : wxString());
    SetText(kHumMax, m_humidityPresent ? ThresholdText(m_humMax) : wxString());
    m_startMode = 0;
    // If both a delay and a start time are set, the delay wins; with neither the mode stays 0.
    if (m_startDelay >= 1) {
        SetText(kStartDelay, wxString::Format("%d", static_cast<int>(m_startDelay)));
        m_startMode = 1;
    } else if (m_startAt >= 1) {
        m_startTime = m_startAt;
        m_startMode = 2;
    }
    m_stopMode = -1;
    if (m_stopModesEnabled) {
        m_stopMode = 0;
        if (m_stopRecords >= 1) {
            // Undoes RecordsFor for whole intervals: 7 records at 10 minutes show 60. A typed 61
            // was counted as 8 records, so it is shown as 70 the next time.
            SetText(kDuration, wxString::Format("%d", static_cast<int>((m_stopRecords - 1) * m_interval)));
            m_stopMode = 1;
        } else if (m_stopAt >= 1) {
            m_stopTime = m_stopAt;
            m_stopMode = 2;
        }
    }
    WriteModes(*this, k_timing);
    SetText(kInterval, wxString::Format("%d", m_interval));
    SetValue(kStartByKey, m_startByKey ? 1 : 0);
    SetValue(kOverwrite, m_overwrite ? 1 : 0);
    SetValue(kLatched, m_alarmLatched ? 1 : 0);
    // Comes last because it reads the start key and both modes back from the fields set above.
    OnModeChanged();
}

void Tq212MissionForm::OnModeChanged() {
    const bool by_key = Value(kStartByKey) != 0;
    // Taken before ReadModes runs, so the test below sees the choices as they stood in the fields.
    const long start = Value(kStartMode), stop = Value(kStopMode);
    ReadModes(*this, k_timing, by_key);
    // A set time the start key rules out loses its choice: none is left.
    if (by_key && (start == 2 || stop == 2)) {
        if (start == 2) m_startMode = -1;
        if (stop == 2) m_stopMode = -1;
        WriteModes(*this, k_timing);
    }
    if (!m_stopModesEnabled && m_stopMode != -1) {
        m_stopMode = -1;
        WriteModes(*this, k_timing);
    }
}

// The members are overwritten as the checks go, so a refusal leaves them partly new, and they are
// complete only when nothing is returned. The interval has to be read first because the stop
// checks divide by it.
std::optional<FormError> Tq212MissionForm::Apply(int64_t device_clock) {
    m_startMode = static_cast<int>(Value(kStartMode));
    m_stopMode = static_cast<int>(Value(kStopMode));
    m_startByKey = Value(kStartByKey) != 0;
    m_overwrite = Value(kOverwrite) != 0;
    m_alarmLatched = Value(kLatched) != 0;
    m_description = Text(kDescription);

    const std::optional<long> interval = whole(Text(kInterval), 1, 255);
    if (!interval) return error(kTq212IntervalMessage, kInterval);
    m_interval = static_cast<int>(*interval);

    switch (m_startMode) {
    case 1: {
        const std::optional<long> delay = whole(Text(kStartDelay), 1, k_max_minutes);
        if (!delay) return error(kTq212StartDelayMessage, kStartDelay);
        m_startDelay = static_cast<uint32_t>(*delay);
        m_startAt = 0;
        break;
    }
    case 2:
        m_startAt = m_startTime;
        if (m_startAt < device_clock) return error(202, 0);
        // k_max_seconds is 65536 minutes, so a start that passes is at most 65535 whole minutes
        // ahead. One exactly on the device's clock is accepted.
        if (m_startAt - device_clock >= k_max_seconds) return error(17, 0);
        m_startDelay = 0;
        break;
    case 0:
        m_startDelay = 0;
        m_startAt = 0;
        break;
    default: return error(16, 0);
    }

    const int64_t most = int64_t{m_interval} * k_max_minutes;
    // Prepared ahead of the switch because two of the stop modes can return it; the one with a set
    // time clears the field, as no edit is at fault.
    FormError too_long = error(0, kDuration);
    constexpr int64_t day = k_minutes_per_day;
    too_long.text = wxString::Format(LoadString(kTq212DurationMessage), 1, static_cast<int>(most / day),
                                     static_cast<int>(most % day / 60), static_cast<int>(most % 60));
    if (!m_stopModesEnabled) {
        m_stopRecords = 0;
        m_stopAt = 0;
    } else {
        switch (m_stopMode) {
        case 1: {
            long minutes = 0;
            if (!ParseWhole(Text(kDuration), minutes)) return too_long;
            const int64_t records = RecordsFor(minutes, m_interval);
            if (records < 1 || records > k_max_minutes) return too_long;
            m_stopRecords = static_cast<uint32_t>(records);
            m_stopAt = 0;
            break;
        }
        case 2:
            m_stopAt = m_stopTime;
            if (m_stopAt < device_clock || m_stopAt < m_startAt) return error(18, 0);
            // Seconds divided by an interval in minutes, held against 65536 x 60, limit the span
            // to fewer than 65536 intervals: at 10 minutes the end must lie less than 39321600
            // seconds ahead.
            if ((m_stopAt - device_clock) / m_interval >= k_max_seconds) {
                too_long.field = 0;
                return too_long;
            }
            m_stopRecords = 0;
            break;
        case 0:
            m_stopRecords = 0;
            m_stopAt = 0;
            break;
        default: return error(k_string_no_stop_chosen, 0);
        }
    }

    // The moments are non-zero only in mode 2, so the start key still goes with a delay or a
    // record count.
    if (m_startByKey && m_startAt > 0) return error(203, 0);
    if (m_startByKey && m_stopAt > 0) return error(204, 0);

    const std::optional<int> t_min = ReadThreshold(Text(kTempMin), -400, 850);
    if (!t_min) return error(12, kTempMin);
    m_tempMin = *t_min;
    const std::optional<int> t_max = ReadThreshold(Text(kTempMax), -400, 850);
    if (!t_max) return error(12, kTempMax, wxICON_ERROR);
    m_tempMax = *t_max;
    if (m_humidityPresent) {
        const std::optional<int> h_min = ReadThreshold(Text(kHumMin), 0, 1000);
        if (!h_min) return error(507, kHumMin, wxICON_ERROR);
        m_humMin = *h_min;
        const std::optional<int> h_max = ReadThreshold(Text(kHumMax), 0, 1000);
        if (!h_max) return error(507, kHumMax, wxICON_ERROR);
        m_humMax = *h_max;
    } else {
        // Settings fills all four alarm registers, so without the channel these two carry 0 and
        // not a leftover value.
        m_humMin = m_humMax = 0;
    }

    if (m_description.Contains("%")) return error(273, 0, wxICON_ERROR);
    return std::nullopt;
}
