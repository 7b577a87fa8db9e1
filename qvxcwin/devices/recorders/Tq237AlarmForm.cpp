/*
 * Edits alarm thresholds on private copies of the status record. Tq237AlarmForm loads one row into
 * fields, checks them through steps added in its constructor and writes them back to its copy in
 * Commit; Tq237AlarmsForm takes that row over with Take and hands out the whole alarm block. Its
 * own switches reach the copy only in Commit, so Commit has to run before Block. Models with and
 * without inputs share the same paths, and HasInputs separates them where the input field or the
 * handling of an unknown kind differs. The history functions at the end work on events and
 * callbacks alone.
 */
#include "qvxcwin/devices/recorders/Tq237AlarmForm.h"

#include <algorithm>
#include <cmath>

#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// The kinds the list offers: the TQ-237's channels, the hub's 29 kinds.
int kind_count(const Tq237Model &model) { return static_cast<int>(model.alarm_kinds->kinds.size()); }

// A refusal shown in a plain box: OK and no icon.
FormError plain(unsigned message, int field) { return MakeFormError(message, field, 0); }

}  // namespace

int64_t Tq237ScaleThreshold(const wxString &text, int decimals) {
    if (decimals <= 0) return LeadingWhole(text);
    double x = LeadingDecimal(text);
    for (int i = 0; i < decimals; i++) x *= 10;
    // Far beyond every range: kept finite, the range check refuses it.
    x = std::clamp(std::isnan(x) ? 0.0 : x, -1e15, 1e15);
    // Adding or subtracting one half before the cut rounds away from zero: with two decimals 0,125
    // becomes 12.5 and then 13, and -0,125 becomes -13. The cast alone would give 12 and -12.
    return static_cast<int64_t>(x >= 0 ? x + 0.5 : x - 0.5);
}

Tq237AlarmForm::Tq237AlarmForm(const Tq237Status &status, int row) : m_status(status), m_row(row) {
    const Tq237Status &s = m_status;
    SetValue(kEnabled, s.AlarmEnabled(row) ? 1 : 0);
    SetValue(kDirection, s.AlarmLower(row) ? 0 : 1);
    // m_kind holds the kind as stored only up to OnKindChanged below, which replaces an unknown
    // one by 0 or 255. The threshold text therefore has to be made before that call.
    m_kind = s.AlarmKind(row);
    const bool known = m_kind >= 0 && m_kind < kind_count(s.Model());
    // The TQ-237's record without a channel shows no value.
    if (HasInputs() || m_kind != 255)
        SetText(kThreshold, KindScaledText(*s.Model().alarm_kinds, m_kind, s.AlarmThreshold(row), false));
    if (HasInputs()) {
        const int input = s.AlarmInput(row);
        SetValue(kInput, input < s.Model().inputs ? input : -1);
    }
    SetValue(kKind, known ? m_kind : -1);
    OnKindChanged();

    const Tq237AlarmTexts &texts = s.Model().alarm_texts;
    if (HasInputs())
        AddStep(-1, [texts](const FormModel &f) -> std::optional<FormError> {
            if (f.Value(kInput) < 0) return plain(texts.no_input, kInput);
            return std::nullopt;
        });
    AddStep(-1, [texts](const FormModel &f) -> std::optional<FormError> {
        if (f.Value(kKind) < 0) return plain(texts.no_kind, kKind);
        if (f.Value(kDirection) < 0) return plain(texts.no_direction, kDirection);
        if (f.Text(kThreshold).empty()) return plain(texts.no_threshold, kThreshold);
        return std::nullopt;
    });
    // The typed value and both bounds are scaled by the kind's own decimals before they are
    // compared: a TQ-423 temperature of 550,5 becomes 55050 and fails against 55000. The step
    // keeps this, so it reads the kind from the object that was constructed, not from a copy of
    // it.
    AddStep(-1, [this, texts](const FormModel &f) -> std::optional<FormError> {
        const ChannelKind *kind = ChosenKind();
        if (kind == nullptr || !kind->thresholds) return std::nullopt;
        const int64_t value = Tq237ScaleThreshold(f.Text(kThreshold), kind->decimals);
        if (value >= KindLowest(*kind) && value <= KindHighest(*kind)) return std::nullopt;
        FormError error = plain(texts.range, kThreshold);
        error.args = {KindBoundText(*kind, KindLowest(*kind)), KindBoundText(*kind, KindHighest(*kind))};
        return error;
    });
}

const ChannelKind *Tq237AlarmForm::ChosenKind() const {
    const long k = Value(kKind);
    return k >= 0 ? m_status.Model().alarm_kinds->Find(static_cast<int>(k)) : nullptr;
}

std::vector<wxString> Tq237AlarmForm::KindItems() const {
    const Tq237Model &model = m_status.Model();
    std::vector<wxString> items;
    const long input = HasInputs() ? Value(kInput) : -1;
    for (int k = 0; k < kind_count(model); k++) {
        wxString item = LoadString(model.alarm_kinds->Find(k)->name);
        if (input >= 0) {
            // The kinds the device on the chosen input measures now.
            const uint32_t type = m_status.InputType(static_cast<int>(input));
            // The kinds of a device stand at the front of its list, so the first negative one ends
            // the search. Type 31 gives 0, 1 and 12, which marks those three items.
            for (int j = 0; j < k_tq423_input_channels; j++) {
                const int measured = Tq423ChannelKind(type, j);
                if (measured < 0) break;
                if (measured == k) {
                    item << " " << LoadString(kTq237CurrentInput);
                    break;
                }
            }
        }
        items.push_back(item);
    }
    return items;
}

std::vector<wxString> Tq237AlarmForm::InputItems() const {
    std::vector<wxString> items;
    for (int in = 0; in < m_status.Model().inputs; in++) items.push_back(wxString::Format(LoadString(kTq237Input), in + 1));
    return items;
}

wxString Tq237AlarmForm::UnitText() const {
    const ChannelKind *kind = ChosenKind();
    return kind != nullptr ? KindUnitText(*kind) : wxString();
}

void Tq237AlarmForm::OnKindChanged() {
    // The TQ-237 marks a record without a channel; the hub takes kind 0.
    const long k = Value(kKind);
    m_kind = k >= 0 ? static_cast<int>(k) : HasInputs() ? 0 : 255;
}

std::optional<FormError> Tq237AlarmForm::Commit() {
    const ChannelKind *kind = ChosenKind();
    const Tq237AlarmLayout &a = m_status.Model().alarms;
    // Records lie stride bytes apart, starting at first. The fields are written as they are: a
    // kind of -1 would be stored as 0xFFFFFFFF, so the steps must have passed before Commit.
    const size_t at = a.first + a.stride * static_cast<size_t>(m_row);
    m_status.SetU32(at + a.kind, static_cast<uint32_t>(Value(kKind)));
    if (a.input >= 0) m_status.SetByte(at + static_cast<size_t>(a.input), static_cast<uint8_t>(Value(kInput)));
    // The record's byte is the reverse of the field: lower is 0 in the form and 1 in the record.
    m_status.SetByte(at + a.direction, Value(kDirection) == 0 ? 1 : 0);
    const int decimals = kind != nullptr ? kind->decimals : 0;
    // Goes through int32_t so that a negative limit keeps its two's complement pattern: -5 °C with
    // two decimals is -500, stored as 0xFFFFFE0C.
    m_status.SetU32(at + a.threshold,
                    static_cast<uint32_t>(static_cast<int32_t>(Tq237ScaleThreshold(Text(kThreshold), decimals))));
    m_status.SetAlarmEnabled(m_row, Value(kEnabled) != 0);
    return std::nullopt;
}

Tq237AlarmsForm::Tq237AlarmsForm(const Tq237Status &status) : m_status(status) {
    SetValue(kAlarming, m_status.AlarmsOn() ? 1 : 0);
    SetValue(kSound, m_status.Byte(m_status.Model().alarms_on + 1) != 0 ? 1 : 0);
}

Tq237AlarmsForm::RowCells Tq237AlarmsForm::Cells(int row) const {
    const Tq237Model &model = m_status.Model();
    const Tq237AlarmTexts &texts = model.alarm_texts;
    RowCells out{};
    out.cells[0] = wxString::Format("%d", row + 1);
    const int kind = m_status.AlarmKind(row), input = m_status.AlarmInput(row);
    const bool known = kind >= 0 && kind < kind_count(model);
    // With inputs a row counts as uninitialised when either its kind or its input is out of range;
    // without inputs only the kind matters. Such a row gets the cross even if its switch is on.
    const bool uninitialised = !known || (HasInputs() && input >= model.inputs);
    const bool enabled = m_status.AlarmEnabled(row);
    out.cells[1] = LoadString(uninitialised ? texts.uninitialised : enabled ? texts.on : texts.off);
    out.image = !uninitialised && enabled ? 0 : 1;
    // The TQ-237 shows nothing more of a record without a channel.
    if (uninitialised && !HasInputs()) return out;
    if (HasInputs())
        out.cells[2] = input >= model.inputs ? wxString("---") : wxString::Format(Tr("Wejście: %d"), input + 1);
    out.cells[3] = known ? LoadString(model.alarm_kinds->Find(kind)->name) : wxString::Format(LoadString(kTq237AlarmKind), kind);
    out.cells[4] = wxString::Format("%s %s", m_status.AlarmLower(row) ? "<" : ">",
                                    KindScaledText(*model.alarm_kinds, kind, m_status.AlarmThreshold(row), true));
    return out;
}

Tq237AlarmsForm::Buttons Tq237AlarmsForm::ButtonsFor(int row) const {
    // Looks at the form's own alarming value, not the status, so the buttons follow the switch
    // before Commit. Exactly one of on and off is offered for a valid row.
    if (row < 0 || row >= Rows() || Value(kAlarming) == 0) return {};
    const bool enabled = m_status.AlarmEnabled(row);
    return {true, !enabled, enabled};
}

void Tq237AlarmsForm::SetEnabled(int row, bool on) {
    if (row >= 0 && row < Rows()) m_status.SetAlarmEnabled(row, on);
}

// Only the edited row is taken over, so changes made to other rows in this form's copy survive.
void Tq237AlarmsForm::Take(const Tq237AlarmForm &edited) {
    m_status.SetAlarmRecord(edited.Row(), edited.Status().AlarmRecord(edited.Row()));
}

std::vector<uint8_t> Tq237AlarmsForm::Block() const { return m_status.AlarmBlock(); }

std::optional<FormError> Tq237AlarmsForm::Commit() {
    const size_t at = m_status.Model().alarms_on;
    m_status.SetByte(at, Value(kAlarming) != 0 ? 1 : 0);
    m_status.SetByte(at + 1, Value(kSound) != 0 ? 1 : 0);
    return std::nullopt;
}

std::vector<std::array<wxString, 7>> Tq237HistoryRows(const Tq237Model &model,
                                                      const std::vector<Tq237AlarmEvent> &events) {
    std::vector<std::array<wxString, 7>> rows;
    const KindTable &kinds = *model.alarm_kinds;
    for (size_t i = 0; i < events.size() && i < static_cast<size_t>(model.alarms.count); i++) {
        const Tq237AlarmEvent &e = events[i];
        std::array<wxString, 7> row;
        row[0] = wxString::Format("%d", static_cast<int>(i) + 1);
        if (model.inputs > 0)
            row[1] = e.input >= model.inputs ? wxString("---") : wxString::Format(Tr("Wejście: %d"), e.input + 1);
        const ChannelKind *kind = kinds.Find(e.kind);
        // An unknown kind: the TQ-237 names it "?", the hub "Alarm %d".
        row[2] = kind != nullptr      ? LoadString(kind->name)
                 : model.inputs > 0 ? wxString::Format(LoadString(kTq237AlarmKind), e.kind)
                                    : wxString("?");
        row[3] = KindScaledText(kinds, e.kind, e.extreme, true);
        row[4] = wxString::Format("%s %s", e.lower ? "<" : ">", KindScaledText(kinds, e.kind, e.threshold, true));
        FormatDateTime(row[5], e.first, true);
        FormatDateTime(row[6], e.last, true);
        rows.push_back(row);
    }
    return rows;
}

// False has three causes: the question was declined, the erase failed, or the erase worked and the
// read failed. In the last case the history on the device is already gone, so false does not prove
// that nothing changed.
bool Tq237EraseAlarmHistory(const std::function<bool()> &ask, const std::function<bool(uint32_t code)> &request) {
    if (!ask()) return false;
    // A failed erase leaves the history as it was shown.
    return request(12) && request(11);
}
