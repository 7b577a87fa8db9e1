/*
 * Edits a recorder's mission settings block through form fields, with a rules table holding what
 * differs between the two models. The caller fills the settings and status records, LoadRemembered
 * may lay the remembered options over them, and ToFields spreads the result over the controls.
 * Clicks go through OnModeChanged, which writes option bytes back and works out which channel rows
 * are shown. Apply checks the fields in order and completes the block, and StoreRemembered keeps
 * it for the next mission. Channel kinds come from the status record, while m_rowKinds holds them
 * as displayed and is all zero until ToFields or OnModeChanged has run.
 */
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "common/cfg_tree.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// The text takes bytes 68 to 129 of the 132-byte block; this form leaves the last two bytes alone.
constexpr size_t k_description = 68;
constexpr size_t k_description_size = 62;

// A whole number from min to max, read strictly; an empty edit is 0, as
// the device's dialog has always read it.
std::optional<long> whole_in(wxString text, long min, long max) {
    // The text is a copy, so trimming does not touch the field. An empty interval turns into 0 and
    // fails its range of 1 to 255, while an empty alarm delay passes as 0.
    long v = 0;
    if (text.Trim(true).Trim(false).empty()) text = "0";
    if (!ParseWhole(text, v) || v < min || v > max) return std::nullopt;
    return v;
}

}  // namespace

// With a message for empty thresholds, a ticked alarm needs a number here. Acceleration rows hide
// their lower threshold, and Y and Z are taken from their position after X instead of from their
// own kinds.
const Tq205MissionRules k_tq205_mission_rules = {
    .interval_message = kTq205IntervalMessage,
    .timing = {.start_delay_message = 621,
               .start_past_message = kTq205StartPastMessage,
               .start_late_message = kTq205StartLateMessage,
               .duration_message = 620,
               .stop_before_start_message = kTq205StopBeforeStartMessage},
    .alarm_delay_message = kTq205AlarmDelayMessage,
    .description_left = kTq205DescriptionLeft,
    .empty_threshold_message = 651,
    .threshold_padding = false,
    .acc_high_only = true,
    .acc_axes_follow_x = true,
    .keep_unknown_kinds = false,
    .description_chars = 62,
};

// The TQ-226 keeps 61 characters and the NUL in the description's 62
// bytes: the edit and its counter allow no more than arrives.
const Tq205MissionRules k_tq226_mission_rules = {
    .interval_message = kTq226IntervalMessage,
    .timing = {.start_delay_message = 392,
               .start_past_message = kTq226StartPastMessage,
               .start_late_message = kTq226StartLateMessage,
               .duration_message = 391,
               .stop_before_start_message = kTq226StopBeforeStartMessage},
    .alarm_delay_message = kTq226AlarmDelayMessage,
    .description_left = kTq226DescriptionLeft,
    .empty_threshold_message = 0,
    .threshold_padding = true,
    .acc_high_only = false,
    .acc_axes_follow_x = false,
    .keep_unknown_kinds = true,
    .description_chars = 61,
};

// These tables are indexed by channel, 0 to 7. The control numbers are not consecutive (2888,
// 2909, 2893), so a row's control has to be looked up and cannot be computed from the first one.
const int Tq205MissionForm::k_low_checks[8] = {kLowCheck1, kLowCheck2, kLowCheck3, kLowCheck4,
                                               kLowCheck5, kLowCheck6, kLowCheck7, kLowCheck8};
const int Tq205MissionForm::k_low_edits[8] = {kLowEdit1, kLowEdit2, kLowEdit3, kLowEdit4,
                                              kLowEdit5, kLowEdit6, kLowEdit7, kLowEdit8};
const int Tq205MissionForm::k_high_checks[8] = {kHighCheck1, kHighCheck2, kHighCheck3, kHighCheck4,
                                                kHighCheck5, kHighCheck6, kHighCheck7, kHighCheck8};
const int Tq205MissionForm::k_high_edits[8] = {kHighEdit1, kHighEdit2, kHighEdit3, kHighEdit4,
                                               kHighEdit5, kHighEdit6, kHighEdit7, kHighEdit8};
const int Tq205MissionForm::k_units[8] = {kUnit1, kUnit2, kUnit3, kUnit4, kUnit5, kUnit6, kUnit7, kUnit8};
const int Tq205MissionForm::k_names[8] = {kName1, kName2, kName3, kName4, kName5, kName6, kName7, kName8};

// Initialised by position, so the order must match the members of MissionTimingFields.
const MissionTimingFields Tq205MissionForm::k_timing = {kStartMode, kStopMode, kStartDelay, kDuration};

// The form keeps references to the model and its rules, so both must outlive it, and the model's
// mission_rules pointer must not be null.
Tq205MissionForm::Tq205MissionForm(const Tq205Model &model, int64_t computer_now)
    : MissionTiming(computer_now), m_model(model), m_rules(*model.mission_rules) {}

// Low byte first: 10 0E 00 00 (hex) reads as 3600. Each byte is widened to unsigned before the
// shift, since a top byte of 80 hex or more would otherwise reach the sign bit of an int. The last
// valid k is 128.
uint32_t Tq205MissionForm::U32(size_t k) const {
    return static_cast<uint32_t>(m_settings[k]) | static_cast<uint32_t>(m_settings[k + 1]) << 8 |
           static_cast<uint32_t>(m_settings[k + 2]) << 16 | static_cast<uint32_t>(m_settings[k + 3]) << 24;
}

// The inverse of U32: 3600 is written as the bytes 10 0E 00 00 (hex).
void Tq205MissionForm::SetU32(size_t k, uint32_t v) {
    for (size_t i = 0; i < 4; i++) m_settings[k + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Both bytes join as an unsigned pattern and the cast brings the sign back: FF FF gives 65535,
// which becomes -1.
int16_t Tq205MissionForm::S16(size_t k) const {
    return static_cast<int16_t>(m_settings[k] | m_settings[k + 1] << 8);
}

// The value goes through uint16_t so that a negative number shifts as plain bits: -125 is FF83 hex
// and is stored as 83 FF.
void Tq205MissionForm::SetS16(size_t k, int16_t v) {
    m_settings[k] = static_cast<uint8_t>(v);
    m_settings[k + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// Only the options and times named here are replaced, with a default where the configuration has
// no entry. Thresholds, alarm ticks, alarm delay and description keep what the caller put in the
// block, so the block must be filled before this call.
void Tq205MissionForm::LoadRemembered(const CConfigTree &config) {
    const char *s = Section();
    auto byte = [&](size_t k, const char *key, int def) { SetByte(k, static_cast<uint8_t>(config.GetInt(s, key, def))); };
    byte(3, "rollover", 1);
    byte(23, "sample_rate", 1);
    SetU32(28, static_cast<uint32_t>(config.GetInt(s, "start_delay", 0)));
    m_startMode = config.GetInt(s, "start_mode", 0);
    SetU32(32, static_cast<uint32_t>(config.GetInt(s, "stop_delay", 0)));
    m_stopMode = config.GetInt(s, "stop_mode", 0);
    byte(1, "start_key", 0);
    byte(2, "stop_key", 0);
    // On a model with a service line, byte 0 is the service mode, which is neither remembered nor
    // restored.
    if (!m_model.service_line) byte(0, "log_off_enable", 0);
    byte(5, "acc_one_param", 1);
    byte(6, "signaling_when_enable", 0);
    // A remembered moment that has passed gives way to the next minute.
    LoadMoments(config, s);
}

void Tq205MissionForm::StoreRemembered(CConfigTree &config) const {
    const char *s = Section();
    config.SetInt(s, "rollover", Byte(3));
    config.SetInt(s, "sample_rate", Byte(23));
    // A delay is saved only when its mode was in use, so a mission started or ended another way
    // leaves the earlier remembered delay in place.
    if (m_startMode == 1) config.SetInt(s, "start_delay", static_cast<int32_t>(U32(28)));
    if (m_stopMode == 1) config.SetInt(s, "stop_delay", static_cast<int32_t>(U32(32)));
    StoreMoments(config, s);
    config.SetInt(s, "start_mode", m_startMode);
    config.SetInt(s, "start_key", Byte(1));
    config.SetInt(s, "stop_mode", m_stopMode);
    config.SetInt(s, "stop_key", Byte(2));
    if (!m_model.service_line) config.SetInt(s, "log_off_enable", Byte(0));
    config.SetInt(s, "acc_one_param", Byte(5));
    config.SetInt(s, "signaling_when_enable", Byte(6));
    // Two bytes per channel: threshold_lo_0 comes from byte 36 and threshold_hi_7 from byte 66.
    for (size_t ch = 0; ch < 8; ch++) {
        config.SetInt(s, ("threshold_lo_" + std::to_string(ch)).c_str(), S16(36 + 2 * ch));
        config.SetInt(s, ("threshold_hi_" + std::to_string(ch)).c_str(), S16(52 + 2 * ch));
    }
}

wxString Tq205MissionForm::Caption() const {
    return wxString::Format(LoadString(m_model.mission_caption), m_serialNumber);
}

// Asks a temporary Tq205Status over the same record, which answers false when the record is not
// valid.
bool Tq205MissionForm::HasAccelerometer() const { return Tq205Status(m_model, m_status).HasAccelerometer(); }

// The row kinds come first because the threshold texts depend on them. OnModeChanged comes near
// the end because it reads the controls back into the block: run before the check boxes are set,
// it would overwrite the loaded options.
void Tq205MissionForm::ToFields() {
    for (int ch = 0; ch < 8; ch++) m_rowKinds[ch] = m_status[16 + static_cast<size_t>(ch)];
    // The description with Windows line breaks.
    std::string bytes;
    // A description that fills all 62 bytes has no NUL, so the length limit ends the loop as well.
    for (size_t i = 0; i < k_description_size && m_settings[k_description + i] != 0; i++)
        bytes += static_cast<char>(m_settings[k_description + i]);
    wxString description = FromCp1250(bytes);
    description.Replace("\n", "\r\n");
    SetText(kDescription, description);
    for (int ch = 0; ch < 8; ch++) {
        // At this point the kinds are still the device's own. Y and Z edits therefore get their
        // stored thresholds even when the single acceleration maximum is about to hide those rows.
        const int kind = Kind(ch);
        SetText(k_low_edits[ch], ThresholdText(kind, S16(36 + 2 * static_cast<size_t>(ch))));
        SetText(k_high_edits[ch], ThresholdText(kind, S16(52 + 2 * static_cast<size_t>(ch))));
        SetValue(k_low_checks[ch], Byte(7 + static_cast<size_t>(ch)) != 0);
        SetValue(k_high_checks[ch], Byte(15 + static_cast<size_t>(ch)) != 0);
    }
    SetText(kAlarmDelay, wxString::Format("%u", Byte(24)));
    SetText(kInterval, wxString::Format("%u", Byte(23)));
    SetText(kStartDelay, wxString::Format("%u", U32(28)));
    SetText(kDuration, wxString::Format("%u", U32(32)));
    SetValue(kFullMinute, Byte(4) != 0);
    SetValue(kSignalling, Byte(6) != 0);
    SetValue(kStartKey, Byte(1) != 0);
    SetValue(kStopKey, Byte(2) != 0);
    SetValue(kService, Byte(0) != 0);
    SetValue(kAccMax, Byte(5) != 0);
    // Radio index 1 is overwriting and 0 is stopping when full; any nonzero byte counts as
    // overwriting.
    SetValue(kRollover, Byte(3) != 0 ? 1 : 0);
    SetValue(kStartMode, m_startMode);
    SetValue(kStopMode, m_stopMode);
    OnModeChanged();
    OnDescriptionChanged();
}

// Starts again from the device's kinds on each call, so clearing the single-maximum option brings
// the hidden rows back.
void Tq205MissionForm::ApplyAccelerometerMode() {
    for (int ch = 0; ch < 8; ch++) m_rowKinds[ch] = m_status[16 + static_cast<size_t>(ch)];
    if (!m_rules.acc_axes_follow_x) {
        // The Y and Z channels go by their own kinds.
        if (Byte(5) != 0)
            for (uint8_t &kind : m_rowKinds)
                if (kind == 7 || kind == 8) kind = 0;
        return;
    }
    // X at index 2 makes rows 3 and 4 Y and Z (kinds 7 and 8), or hides both with kind 0 when one
    // maximum is chosen. X at index 6 has only row 7 after it, hence the bounds check on the
    // second axis.
    for (int ch = 0; ch <= 6; ch++) {
        if (m_rowKinds[ch] != 6) continue;
        const bool one = Byte(5) != 0;
        if (ch + 1 < 8) m_rowKinds[ch + 1] = one ? 0 : 7;
        if (ch + 2 < 8) m_rowKinds[ch + 2] = one ? 0 : 8;
    }
}

// Byte 1 is stored before ReadModes, which is given the start-by-key choice. Byte 5 must be stored
// before ApplyAccelerometerMode, which reads it to decide on the Y and Z rows.
void Tq205MissionForm::OnModeChanged() {
    SetByte(1, Value(kStartKey) != 0);
    SetByte(4, Value(kFullMinute) != 0);
    if (HasAccelerometer()) {
        SetByte(5, Value(kAccMax) != 0);
        ApplyAccelerometerMode();
    } else {
        // Without an accelerometer the single-maximum byte is fixed at 1, whatever the check box
        // holds.
        SetByte(5, 1);
        for (int ch = 0; ch < 8; ch++) m_rowKinds[ch] = m_status[16 + static_cast<size_t>(ch)];
    }
    ReadModes(*this, k_timing, Byte(1) != 0);
    SetByte(2, Value(kStopKey) != 0);
    SetByte(6, Value(kSignalling) != 0);
}

// The edit counts the carriage return of a line break as a character and the device text does not,
// so each one raises the limit: 62 with three line breaks gives 65.
int Tq205MissionForm::DescriptionLimit() const {
    return m_rules.description_chars + static_cast<int>(Text(kDescription).Freq('\r'));
}

bool Tq205MissionForm::ClipDescription() {
    const wxString text = Text(kDescription);
    int count = 0;
    for (size_t i = 0; i < text.length(); i++) {
        if (text[i] == '\r') continue;
        if (++count > m_rules.description_chars) {
            // Left(i) keeps what stands before the first character over the limit.
            SetText(kDescription, text.Left(i));
            return true;
        }
    }
    return false;
}

// "ab", a line break and "cd" have length 6 with one carriage return, so they count as 5 and leave
// 57 of 62. The result stops at 0 because the message takes an unsigned number.
void Tq205MissionForm::OnDescriptionChanged() {
    const wxString text = Text(kDescription);
    const int r = static_cast<int>(text.Freq('\r'));
    const int left = m_rules.description_chars - (static_cast<int>(text.length()) - r);
    SetText(kDescriptionLeft,
            wxString::Format(LoadString(m_rules.description_left), static_cast<unsigned>(left < 0 ? 0 : left)));
}

// A kind unknown to the model is not hidden: its row stays visible although it has no threshold
// data.
bool Tq205MissionForm::IsHiddenKind(int kind) const {
    return kind == 0 || (!IsUnknownKind(kind) && ThresholdKind(kind) == nullptr);
}

Tq205MissionForm::Row Tq205MissionForm::GetRow(int channel) const {
    Row row;
    const int kind = Kind(channel);
    // A default Row has every part hidden and no texts.
    if (IsHiddenKind(kind)) return row;
    row.shown = true;
    row.high_shown = true;
    row.low_shown = true;
    if (const ChannelKind *k = ThresholdKind(kind)) {
        row.unit = Tr(k->threshold_unit);
        row.low_shown = !(m_rules.acc_high_only && kind >= 6);
    } else {
        // An unknown kind has no unit, and its thresholds can be edited only where the rules do
        // not keep them.
        row.editable = !m_rules.keep_unknown_kinds;
    }
    // The name is built from the device's kinds, not the displayed ones, together with the
    // settings being edited, so it follows the current acceleration option.
    uint8_t kinds[8];
    for (int ch = 0; ch < 8; ch++) kinds[ch] = m_status[16 + static_cast<size_t>(ch)];
    row.name = Tq205ChannelName(m_model, kinds, m_settings.data(), channel, false, false);
    return row;
}

const ChannelKind *Tq205MissionForm::ThresholdKind(int kind) const {
    const ChannelKind *k = m_model.kinds->Find(kind);
    return k != nullptr && k->thresholds ? k : nullptr;
}

// A kind without thresholds gives an empty edit, not a zero.
wxString Tq205MissionForm::ThresholdText(int kind, int16_t value) const {
    const ChannelKind *k = ThresholdKind(kind);
    if (k == nullptr) return wxString();
    return FormatUnitValue(KindLevel(*k, value), static_cast<int8_t>(k->decimals), 0, m_rules.threshold_padding,
                           false);
}

wxString Tq205MissionForm::ThresholdName(int channel, int field) const {
    return GetRow(channel).name + Tr(field == k_low_edits[channel] ? " - alarm dolny" : " - alarm górny");
}

// The error is filled in step by step, so each return carries what is known by then. The output is
// written only on success.
std::optional<FormError> Tq205MissionForm::ParseThreshold(const wxString &text, int channel, int field,
                                                          int16_t *out) const {
    const int kind = m_status[16 + static_cast<size_t>(channel)];
    // The range messages come with the OK button alone.
    FormError refused;
    refused.field = field;
    refused.icon = wxICON_NONE;
    refused.field_name = ThresholdName(channel, field);
    // No thresholds for this kind: refused without a message.
    const ChannelKind *k = ThresholdKind(kind);
    if (k == nullptr) return refused;
    refused.message_id = k->threshold_message;
    wxString typed = text;
    typed.Trim(true).Trim(false);
    // Nothing typed is 0; anything but a number is refused, and its field
    // takes the focus on every model.
    double number = 0;
    if (!typed.empty() && !ParseDecimal(typed, number)) {
        refused.field = field;
        return refused;
    }
    // The kind's own row converts the number to stored units; no result means a refusal with that
    // kind's message.
    const std::optional<int16_t> stored = KindParseThreshold(*k, typed.empty() ? wxString("0") : typed);
    if (!stored) return refused;
    *out = *stored;
    return std::nullopt;
}

// Fields are written to the block as they pass, so after an error the block is partly updated and
// must not be sent. A second OK reads all the fields again.
std::optional<FormError> Tq205MissionForm::Apply(int64_t computer_now) {
    // The interval.
    const std::optional<long> interval = whole_in(Text(kInterval), 1, 255);
    if (!interval)
        return MakeFormError(wxString::Format(LoadString(m_rules.interval_message), 1u, 255u), kInterval);
    SetByte(23, static_cast<uint8_t>(*interval));

    // The start and the end, on the device's clock.
    uint32_t delay = 0, duration = 0;
    // The offset is computer time minus device time: with the computer at 1000 and an offset of
    // 40, the device's clock is taken as 960. Delay and duration enter the block only once all the
    // timing checks have passed.
    if (auto error = MissionTiming::Apply(*this, k_timing, m_rules.timing, computer_now - m_clockOffset, delay, duration))
        return error;
    SetU32(28, delay);
    SetU32(32, duration);

    // The thresholds, by the channels' kinds in the device.
    for (int ch = 0; ch < 8; ch++) {
        const size_t c = static_cast<size_t>(ch);
        const int kind = m_status[16 + c];
        // Skipped channels keep the thresholds and ticks already in the block.
        if (IsHiddenKind(kind) || (IsUnknownKind(kind) && m_rules.keep_unknown_kinds)) continue;
        // With one acceleration maximum Y and Z have no rows of their own, so their thresholds and
        // ticks are cleared and no hidden alarm goes to the device.
        if (Byte(5) != 0 && (kind == 7 || kind == 8)) {
            SetS16(36 + 2 * c, 0);
            SetS16(52 + 2 * c, 0);
            SetByte(7 + c, 0);
            SetByte(15 + c, 0);
            continue;
        }
        SetByte(7 + c, Value(k_low_checks[ch]) != 0);
        SetByte(15 + c, Value(k_high_checks[ch]) != 0);
        // Channel index 2 has its lower tick in byte 9 and value at 40, its upper tick in byte 17
        // and value at 56. The lower side is checked first and so is reported first.
        const struct {
            int edit;
            size_t enable, value;
        } sides[] = {{k_low_edits[ch], 7 + c, 36 + 2 * c}, {k_high_edits[ch], 15 + c, 52 + 2 * c}};
        for (const auto &side : sides) {
            wxString text = Text(side.edit);
            text.Trim(true);
            // An empty edit is refused only when its alarm is ticked and the model has a message
            // for it; otherwise it is stored as 0.
            if (text.empty() && Byte(side.enable) != 0 && m_rules.empty_threshold_message != 0) {
                FormError refused = MakeFormError(m_rules.empty_threshold_message, side.edit);
                refused.field_name = ThresholdName(ch, side.edit);
                return refused;
            }
            int16_t value = 0;
            if (auto error = ParseThreshold(text, ch, side.edit, &value)) return error;
            SetS16(side.value, value);
        }
    }

    // The alarm delay.
    const std::optional<long> alarm_delay = whole_in(Text(kAlarmDelay), 0, 255);
    if (!alarm_delay)
        return MakeFormError(wxString::Format(LoadString(m_rules.alarm_delay_message), 0u, 255u), kAlarmDelay);
    SetByte(24, static_cast<uint8_t>(*alarm_delay));

    SetByte(3, Value(kRollover) == 1);
    SetByte(0, Value(kService) != 0);

    // The description, stored with bare line feeds.
    wxString description = Text(kDescription);
    // Undoes the line breaks added by ToFields, so each break costs one byte in the device.
    description.Replace("\r", "");
    if (description.Find('%') != wxNOT_FOUND) return MakeFormError(273u, kDescription, wxICON_ERROR);
    std::string bytes;
    wxString error;
    // A character that CP1250 cannot hold stops OK with the converter's own message.
    if (!ToCp1250(description, bytes, &error)) return MakeFormError(error, kDescription, wxICON_ERROR);
    if (bytes.size() > k_description_size - 1) bytes.resize(k_description_size - 1);
    // The rest of the field is zeroed so that nothing of a longer earlier text remains: "abc"
    // gives three bytes and 59 zeros.
    for (size_t i = 0; i < k_description_size; i++)
        m_settings[k_description + i] = i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
    return std::nullopt;
}
