/*
 * Edits the settings held in the status record and writes them back. The constructor fills the
 * controls from m_status and registers a step that checks them; Commit then stores the values in
 * the same record, and Settings cuts out the block from byte 8 on. Commit does no checking of its
 * own, so it relies on the step having passed, and Settings and InputsChanged reflect the edits
 * only after Commit.
 */
#include "qvxcwin/devices/recorders/Tq237SettingsForm.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

constexpr size_t k_settings = 8;      // the settings block's place in the record
constexpr size_t k_session_size = 64;  // with its NUL
// One 32-bit mode per input, so three inputs lie at 80, 84 and 88.
constexpr size_t k_modes_at = 80;      // the hub's input modes
// The record holds the interval in 16 bits: the longest is 65535 s, and the
// refusal names that limit (the string table's names 18:59:59, which the
// record cannot hold).
constexpr long k_longest_interval = 65535;

// A refusal in a plain box (OK, no icon); field 0: no focus.
FormError plain(unsigned message, int field) { return MakeFormError(message, field, 0); }

// A switch-off time: 0 when its box is off, else its leading number,
// which must lie within 0..60.
std::optional<FormError> minutes(const FormModel &f, int check, int text, unsigned message) {
    // With the box on, 0 minutes also passes; it is stored as 0, just as a switched-off box is,
    // and a form made from that record opens with the box off.
    if (f.Value(check) == 0) return std::nullopt;
    const int64_t m = LeadingWhole(f.Text(text));
    if (m < 0 || m > 60) return plain(message, 0);
    return std::nullopt;
}

int64_t minutes_of(const FormModel &f, int check, int text) {
    return f.Value(check) == 0 ? 0 : LeadingWhole(f.Text(text));
}

}  // namespace

Tq237SettingsForm::Tq237SettingsForm(const Tq237Status &status) : m_status(status) {
    const Tq237Model &model = m_status.Model();
    const Tq237TreePlaces &p = model.tree;
    auto set_minutes = [this](int check, int text, uint8_t value) {
        SetValue(check, value != 0 ? 1 : 0);
        SetText(text, value != 0 ? wxString::Format("%u", unsigned{value}) : wxString());
    };
    set_minutes(kAutoOff, kAutoOffMinutes, m_status.Byte(p.logger_off));
    set_minutes(kBacklight, kBacklightMinutes, m_status.Byte(p.backlight_off));
    SetValue(kLogging, m_status.IsLogging() ? 1 : 0);
    SetValue(kInterval, m_status.Interval());
    SetValue(kOverwrite, m_status.Overwrite() ? 1 : 0);
    SetValue(kSound, m_status.Byte(13) != 0 ? 1 : 0);
    if (p.high_resolution >= 0) SetValue(kResolution, m_status.Byte(static_cast<size_t>(p.high_resolution)) != 0);
    SetText(kGroup, wxString::Format("%u", unsigned{m_status.Byte(p.measure_group)}));
    SetText(kSession, m_status.Text(model.session, k_session_size));
    for (int in = 0; in < model.inputs; in++) {
        // m_modes keeps the mode as it was read, since Commit overwrites it in the record. A mode
        // not in k_modes gives -1, no selection, and the step refuses the form until one is
        // chosen.
        m_modes[static_cast<size_t>(in)] = m_status.U32(k_modes_at + 4 * static_cast<size_t>(in));
        const auto *it = std::find(k_modes.begin(), k_modes.end(), m_modes[static_cast<size_t>(in)]);
        SetValue(kInput1 + in, it != k_modes.end() ? it - k_modes.begin() : -1);
    }

    const Tq237SettingsTexts texts = model.settings_texts;
    const int inputs = model.inputs;
    const bool resolution = p.high_resolution >= 0;
    // The lambda holds copies because it can run after the constructor's locals are gone; the
    // first failing check decides the message.
    AddStep(-1, [texts, inputs, resolution](const FormModel &f) -> std::optional<FormError> {
        for (int in = 0; in < inputs; in++)
            if (f.Value(kInput1 + in) < 0) return plain(texts.no_mode, kInput1 + in);
        if (auto e = minutes(f, kAutoOff, kAutoOffMinutes, texts.logger_off)) return e;
        if (auto e = minutes(f, kBacklight, kBacklightMinutes, texts.backlight_off)) return e;
        const long interval = f.Value(kInterval);
        // 65535 s is 18 h (64800 s) plus 12 min 15 s (735 s), the limit the message names.
        if (interval <= 0 || interval > k_longest_interval)
            return MakeFormError(
                Tr("Interwał rejestracji powinien zawierać się w przedziale <00:00:01; 18:12:15>"), kInterval, 0);
        if (resolution && f.Value(kResolution) < 0) return plain(685, 0);
        const int64_t group = LeadingWhole(f.Text(kGroup));
        if (group < 0 || group > 255) return plain(texts.group, 0);
        return std::nullopt;
    });
}

std::vector<wxString> Tq237SettingsForm::ModeItems() const {
    std::vector<wxString> items;
    // The items follow the order of k_modes, so a selected index is also the index Commit looks
    // up.
    for (uint32_t mode : k_modes) items.push_back(Tq423InputTypeText(mode));
    return items;
}

std::vector<uint8_t> Tq237SettingsForm::Settings() const {
    // The copy runs to the end of the alarm block: with alarms_on at 100 and 20 bytes of alarms,
    // say, 100 + 20 - 8 = 112 bytes are taken, from byte 8 to byte 119.
    const size_t size = m_status.Model().alarms_on + m_status.AlarmBlockSize() - k_settings;
    const auto first = m_status.Bytes().begin() + static_cast<std::ptrdiff_t>(k_settings);
    return std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(size));
}

bool Tq237SettingsForm::InputsChanged() const {
    for (int in = 0; in < m_status.Model().inputs; in++)
        if (m_status.U32(k_modes_at + 4 * static_cast<size_t>(in)) != m_modes[static_cast<size_t>(in)]) return true;
    return false;
}

std::optional<FormError> Tq237SettingsForm::Commit() {
    const Tq237Model &model = m_status.Model();
    const Tq237TreePlaces &p = model.tree;
    // The step has ruled out -1, which as a size_t would index far outside k_modes.
    for (int in = 0; in < model.inputs; in++)
        m_status.SetU32(k_modes_at + 4 * static_cast<size_t>(in), k_modes[static_cast<size_t>(Value(kInput1 + in))]);
    m_status.SetByte(p.logger_off, static_cast<uint8_t>(minutes_of(*this, kAutoOff, kAutoOffMinutes)));
    m_status.SetByte(p.backlight_off, static_cast<uint8_t>(minutes_of(*this, kBacklight, kBacklightMinutes)));
    m_status.SetByte(8, Value(kLogging) != 0 ? 1 : 0);
    const auto interval = static_cast<uint16_t>(Value(kInterval));
    // Low byte first: 600 s is 0x0258, so byte 10 gets 0x58 and byte 11 gets 0x02.
    m_status.SetByte(10, static_cast<uint8_t>(interval));
    m_status.SetByte(11, static_cast<uint8_t>(interval >> 8));
    m_status.SetByte(12, Value(kOverwrite) != 0 ? 1 : 0);
    m_status.SetByte(13, Value(kSound) != 0 ? 1 : 0);
    if (p.high_resolution >= 0) m_status.SetByte(static_cast<size_t>(p.high_resolution), Value(kResolution) == 1);
    m_status.SetByte(p.measure_group, static_cast<uint8_t>(LeadingWhole(Text(kGroup))));
    // The whole field zeroed, then at most 63 bytes of the name.
    std::string session;
    ToCp1250(Text(kSession), session, nullptr);
    // CP1250 has one byte per character, so the cut cannot split one, and the 64th byte is left
    // for the NUL.
    session.resize(std::min(session.size(), k_session_size - 1));
    for (size_t i = 0; i < k_session_size; i++)
        m_status.SetByte(model.session + i, i < session.size() ? static_cast<uint8_t>(session[i]) : 0);
    return std::nullopt;
}
