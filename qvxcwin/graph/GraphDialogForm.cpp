/*
 * Holds the state and rules of the graph settings dialog and of its smaller axis range dialog,
 * apart from any window. Init builds the lists, time range and axis rows from the members the
 * caller has set. Moving a series, changing a colour or editing an axis range acts on m_seriesList
 * at once, and the visible lists and axis rows are kept in step with it. The minute fields, picker
 * times and profile name reach the members through TakeChoice, which Accept calls after
 * validation.
 */
#include "qvxcwin/graph/GraphDialogForm.h"

#include <algorithm>

#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/graph/PickGraphColor.h"
#include "qvxcwin/logdata/AnalysisProfiles.h"
#include "qvxcwin/logdata/FixedPointEntry.h"
#include "qvxcwin/logdata/LogDataStatistics.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The longest axis the minute fields take: ten years.
constexpr long kMaxMinutes = 10L * 366 * 24 * 60;

char separator() { return GetGraphEnvironment().Options().data.decimal_separator; }

int64_t now() { return GetClock().WallMs() / 1000; }

// A time as the dialogs hand it back: its low 32 bits, signed.
int64_t low32(int64_t t) { return static_cast<int32_t>(static_cast<uint32_t>(t)); }

// The form comes by reference because the steps are registered in its constructor, before the
// caller sets m_decimals; the value is read when the step runs.
std::optional<FormError> parse_step(const FormModel &m, int field, const AxisRangeForm &form) {
    int32_t v = 0;
    if (ParseFixedPoint(Cp1250Bytes(m.Text(field)), form.m_decimals, separator(), &v)) return std::nullopt;
    return FormError{5117, {}, field, wxICON_ERROR};
}

}  // namespace

AxisRangeForm::AxisRangeForm() {
    AddStep(-1, [this](const FormModel &m) { return parse_step(m, kMin, *this); });
    AddStep(-1, [this](const FormModel &m) { return parse_step(m, kMax, *this); });
    // The parse results are ignored because the two steps above reject unreadable text. Equal
    // limits are refused as well, but only with the automatic range off.
    AddStep(-1, [this](const FormModel &m) -> std::optional<FormError> {
        int32_t lo = 0, hi = 0;
        ParseFixedPoint(Cp1250Bytes(m.Text(kMin)), m_decimals, separator(), &lo);
        ParseFixedPoint(Cp1250Bytes(m.Text(kMax)), m_decimals, separator(), &hi);
        if (m.Value(kAuto) == 0 && lo >= hi) return FormError{5116, {}, kMin, wxICON_ERROR};
        return std::nullopt;
    });
}

void AxisRangeForm::Load() {
    SetValue(kAuto, m_auto != 0);
    SetText(kMin, FromCp1250(FormatFixedDecimals(m_min, m_decimals, separator())));
    SetText(kMax, FromCp1250(FormatFixedDecimals(m_max, m_decimals, separator())));
}

// Expects fields that have passed validation, since the results of parsing are not checked here.
void AxisRangeForm::Store() {
    m_auto = Value(kAuto) != 0 ? 1 : 0;
    ParseFixedPoint(Cp1250Bytes(Text(kMin)), m_decimals, separator(), &m_min);
    ParseFixedPoint(Cp1250Bytes(Text(kMax)), m_decimals, separator(), &m_max);
}

GraphDialogForm::GraphDialogForm() {
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        if (!static_cast<const GraphDialogForm &>(m).lists.selected.empty()) return std::nullopt;
        return FormError{5078, {}, kGraphSelected, wxICON_ERROR};
    });
    // Both fields take whole minutes from 1 to 10 * 366 * 24 * 60 = 5,270,400, which fits an int,
    // so the casts in MembersFromFields lose nothing.
    AddWholeRange(-1, kGraphXAxisLength, 1, kMaxMinutes);
    AddWholeRange(-1, kGraphXAxisStep, 1, kMaxMinutes);
}

// Rebuilds everything from the log and the caller's members, in an order that matters: available
// series and times first, then the range and preset that depend on them, then the selected series
// and their axes. Without a log the list of available series stays empty.
void GraphDialogForm::Init() {
    lists = SeriesListPair{};
    axis_rows.clear();
    if (m_logData != nullptr) {
        qdb_entry_t *cursor = m_logData->GetFirstEntry();
        while (qdb_entry_t *e = m_logData->GetNextEntry(&cursor))
            if (e->type == QDM_RECORDS) lists.available.push_back({e->name, 0, false});
        qdm_first_time(m_logData, nullptr, &available.from);
        qdm_last_time(m_logData, nullptr, &available.to);
    }
    // Both ends below 1 mean that no range was given, so the data's whole range is taken. With
    // data from 1000 to 5000 and a preset of -1, the range becomes 1000 to 5000 and the preset
    // kPresetAll; a given range of 2000 to 3000 would become kPresetFromTo.
    if (m_from < 1 && m_to < 1) {
        m_from = available.from;
        m_to = available.to;
    }
    if (m_preset == -1) m_preset = m_from == available.from && m_to == available.to ? kPresetAll : kPresetFromTo;
    // ApplyTimeRange may change both the axis mode and its length, but only the mode is put back.
    // With mode 0 and the last-hour preset, the length becomes 60 while the mode stays 0. The
    // final FieldsFromMembers shows the restored mode.
    const int caller_mode = m_xAxisMode;
    ApplyTimeRange(m_presetSetsXAxis != 0);
    m_xAxisMode = caller_mode;
    profiles.Fill();
    // The first empty caption ends the list, so later ones are not read.
    if (m_useCaptions && m_logData != nullptr && !m_logData->m_captions[0].empty()) {
        for (const std::string &caption : m_logData->m_captions) {
            if (caption.empty()) break;
            m_seriesList.AddSeries(*m_logData, 0, caption.c_str(), PickGraphColor(&lists.selected, &m_seriesList));
        }
    }
    // These series are already in m_seriesList, so only the list rows move; the form's own
    // MoveToSelected would add them a second time. Names the log does not offer are skipped.
    for (const auto &s : m_seriesList.series) {
        int row = SeriesListPair::Find(lists.available, s->name);
        if (row >= 0) lists.MoveToSelected(static_cast<size_t>(row), s->colour);
    }
    RefreshAxisList();
    if (m_selectAll) MoveAllToSelected();
    DetachProfile();
    // The settings of a graph made from a profile show that profile.
    profiles.SelectName(profiles.m_profileName);
    FieldsFromMembers();
}

// Writes the resulting times to the pickers only; m_from and m_to keep their values until
// TakeChoice.
void GraphDialogForm::ApplyTimeRange(bool set_x_axis) {
    const TimeRange r = ApplyTimeRangePreset(m_preset, PresetRule::Mixed, available, {m_from, m_to}, now());
    picker_from = r.from;
    picker_to = r.to;
    from_enabled = PresetEnablesFrom(m_preset);
    to_enabled = PresetEnablesTo(m_preset);
    if (set_x_axis) {
        static const int lengths[] = {60, 360, 720, 1440};
        // The range tests and the index into lengths rely on the order of the preset constants:
        // the last-hour preset gives index 0 and 60 minutes. Presets outside these branches leave
        // the axis settings alone.
        if (m_preset >= kPresetAll && m_preset <= kPresetFromOnly) {
            m_xAxisMode = 0;
        } else if (m_preset >= kPresetLastHour && m_preset <= kPresetLastDay) {
            m_xAxisMode = 1;
            m_xAxisLength = lengths[m_preset - kPresetLastHour];
        } else if (m_preset == kPresetToday || m_preset == kPresetYesterday) {
            m_xAxisMode = 1;
            m_xAxisLength = 1440;
        }
    }
    FieldsFromMembers();
}

// A change by the user no longer matches the loaded profile, so it is detached. LoadProfile calls
// ApplyTimeRange directly and therefore stays attached.
void GraphDialogForm::OnTimeRangeChange(int preset) {
    m_preset = preset;
    ApplyTimeRange(true);
    DetachProfile();
}

// Typed minutes are taken over first. That call also reads the mode field, which may still hold
// the old mode, so the new one is set after it.
void GraphDialogForm::OnXAxisMode(int mode) {
    MembersFromFields();
    m_xAxisMode = mode;
    SetValue(kGraphXAxisMode, mode);
}

// With no selection nothing changes; with a selection but no profile behind it, the selected
// series are still cleared. Times missing from the profile keep their present values, and series
// the log lacks are skipped.
void GraphDialogForm::LoadProfile(int index) {
    const std::optional<AnalysisProfile> p = profiles.Select(index);
    if (profiles.selection < 0) return;
    MoveAllToAvailable();
    if (!p) return;
    if (p->timespan) m_preset = *p->timespan;
    if (p->from) m_from = *p->from;
    if (p->to) m_to = *p->to;
    ApplyTimeRange(true);
    for (const ProfileSeries &s : p->series) {
        int row = SeriesListPair::Find(lists.available, s.name);
        if (row >= 0) MoveToSelected(static_cast<size_t>(row), s.colour);
    }
    // Ranges can only be set on axes already in m_seriesList, so the series go in first. Each
    // stored range goes to the first axis with its quantity name; one without a match is dropped.
    for (const ProfileAxis &a : p->axes) {
        for (auto &axis : m_seriesList.axes) {
            if (axis->quantity_name != a.name) continue;
            axis->auto_range = a.auto_range;
            axis->data_min = a.min;
            axis->data_max = a.max;
            break;
        }
    }
    RefreshAxisList();
}

// Stores the times shown in the pickers, not m_from and m_to, which may be older. The x-axis
// settings are not stored; loading derives them from the preset.
void GraphDialogForm::SaveProfile() {
    MembersFromFields();
    AnalysisProfile p;
    p.timespan = m_preset;
    p.from = picker_from;
    p.to = picker_to;
    for (const SeriesListRow &r : lists.selected) p.series.push_back({r.text, r.data});
    for (const GraphAxisRow &r : axis_rows)
        p.axes.push_back({r.axis->quantity_name, r.axis->auto_range, r.axis->data_min, r.axis->data_max});
    profiles.Save(std::move(p), ask_profile_name, now());
}

// When nothing was deleted the form stays as it is; otherwise it returns to no series over the
// whole time range.
void GraphDialogForm::DeleteProfile() {
    if (!profiles.Delete()) return;
    MoveAllToAvailable();
    m_preset = kPresetAll;
    ApplyTimeRange(true);
}

void GraphDialogForm::DetachProfile() { profiles.Detach(); }

// A colour of -1 asks for one to be picked with regard to the series already chosen. The list row
// and the entry in m_seriesList must change together, and the axis rows follow. A row past the end
// is ignored.
void GraphDialogForm::MoveToSelected(size_t row, int64_t colour) {
    if (row >= lists.available.size()) return;
    const uint32_t c = colour == -1 ? PickGraphColor(&lists.selected, &m_seriesList) : static_cast<uint32_t>(colour);
    const std::string text = lists.MoveToSelected(row, c);
    if (m_logData != nullptr) m_seriesList.AddSeries(*m_logData, 0, text.c_str(), c);
    RefreshAxisList();
}

void GraphDialogForm::MoveToAvailable(size_t row) {
    if (row >= lists.selected.size()) return;
    const std::string text = lists.MoveToAvailable(row);
    m_seriesList.RemoveSeries(text.c_str());
    RefreshAxisList();
}

void GraphDialogForm::MoveAllToSelected() {
    while (!lists.available.empty()) MoveToSelected(0);
}

void GraphDialogForm::MoveAllToAvailable() {
    while (!lists.selected.empty()) MoveToAvailable(0);
}

// Each move shifts the rows behind it, so the search starts afresh every time instead of keeping
// an index. The loop ends because moved rows leave the searched list; OnRemoveSeries works the
// same way.
void GraphDialogForm::OnAddSeries() {
    for (int row; (row = SeriesListPair::FirstSelected(lists.available)) >= 0;) MoveToSelected(static_cast<size_t>(row));
    DetachProfile();
}

void GraphDialogForm::OnRemoveSeries() {
    for (int row; (row = SeriesListPair::FirstSelected(lists.selected)) >= 0;) MoveToAvailable(static_cast<size_t>(row));
    DetachProfile();
}

bool GraphDialogForm::CanChangeAxis() const {
    return std::count_if(axis_rows.begin(), axis_rows.end(), [](const GraphAxisRow &r) { return r.selected; }) == 1;
}

// Rows point at axes owned by m_seriesList, so this must run after any change that may add or
// remove axes. Rows of vanished axes go first, found by comparing addresses without reading
// through them. Surviving rows keep their order and selection, new axes are appended, and the
// limit texts are then rewritten for all.
void GraphDialogForm::RefreshAxisList() {
    auto exists = [&](const GraphAxis *a) {
        return std::any_of(m_seriesList.axes.begin(), m_seriesList.axes.end(),
                           [a](const auto &own) { return own.get() == a; });
    };
    axis_rows.erase(std::remove_if(axis_rows.begin(), axis_rows.end(), [&](const GraphAxisRow &r) { return !exists(r.axis); }),
                    axis_rows.end());
    for (const auto &a : m_seriesList.axes) {
        auto it = std::find_if(axis_rows.begin(), axis_rows.end(), [&](const GraphAxisRow &r) { return r.axis == a.get(); });
        if (it == axis_rows.end()) axis_rows.push_back({a.get(), a->quantity_name, a->unit, {}, {}, false});
    }
    const char sep = separator();
    for (GraphAxisRow &r : axis_rows) {
        r.min = r.axis->auto_range ? "auto" : FormatFixedDecimals(r.axis->data_min, r.axis->decimals, sep);
        r.max = r.axis->auto_range ? "auto" : FormatFixedDecimals(r.axis->data_max, r.axis->decimals, sep);
    }
}

// Acts on the first selected row only. The colour goes into both m_seriesList and the row, because
// SaveProfile takes it from the row.
void GraphDialogForm::OnChangeColour() {
    int row = SeriesListPair::FirstSelected(lists.selected);
    if (row < 0) return;
    SeriesListRow &r = lists.selected[static_cast<size_t>(row)];
    uint32_t colour = m_seriesList.GetSeriesColour(r.text.c_str());
    if (!GetPrompt().ChooseColour(nullptr, colour)) return;
    m_seriesList.SetSeriesColour(r.text.c_str(), colour);
    r.data = colour;
}

// Edits a copy of the first selected axis, so cancelling leaves the axis untouched. The decimals
// must be set before Load, which formats the limits with them.
void GraphDialogForm::OnChangeAxisRange() {
    auto it = std::find_if(axis_rows.begin(), axis_rows.end(), [](const GraphAxisRow &r) { return r.selected; });
    if (it == axis_rows.end() || !ask_axis_range) return;
    GraphAxis &a = *it->axis;
    AxisRangeForm form;
    form.m_axisName = a.quantity_name;
    form.m_unit = a.unit;
    form.m_auto = a.auto_range;
    form.m_min = a.data_min;
    form.m_max = a.data_max;
    form.m_decimals = a.decimals;
    form.Load();
    if (!ask_axis_range(form)) return;
    a.auto_range = form.m_auto;
    a.data_min = form.m_min;
    a.data_max = form.m_max;
    RefreshAxisList();
}

// Validation comes first because MembersFromFields silently passes over bad minutes. On an error
// the message is shown and no member is taken over.
bool GraphDialogForm::Accept() {
    if (std::optional<FormError> e = Validate()) {
        GetPrompt().Message(e->Text(), wxOK | e->icon, nullptr);
        return false;
    }
    TakeChoice();
    return true;
}

void GraphDialogForm::TakeChoice() {
    MembersFromFields();
    // The graph keeps the name of the profile it was made from.
    profiles.m_profileName = profiles.InForce();
    // Times that fit a signed 32-bit number pass through unchanged.
    m_from = low32(picker_from);
    m_to = low32(picker_to);
}

void GraphDialogForm::FieldsFromMembers() {
    SetValue(kGraphXAxisMode, m_xAxisMode);
    SetText(kGraphXAxisLength, wxString::Format("%d", m_xAxisLength));
    SetText(kGraphXAxisStep, wxString::Format("%d", m_xAxisStep));
}

// Also called before validation, from OnXAxisMode and SaveProfile, so it checks the range itself:
// a length of "0" or unreadable text leaves the previous value in place.
void GraphDialogForm::MembersFromFields() {
    m_xAxisMode = static_cast<int>(Value(kGraphXAxisMode));
    long v = 0;
    if (ParseWhole(Text(kGraphXAxisLength), v) && v >= 1 && v <= kMaxMinutes) m_xAxisLength = static_cast<int>(v);
    if (ParseWhole(Text(kGraphXAxisStep), v) && v >= 1 && v <= kMaxMinutes) m_xAxisStep = static_cast<int>(v);
}

std::string GraphDialogForm::AvailableFromText() const {
    return GetGraphEnvironment().Options().data.DateTime(available.from);
}

std::string GraphDialogForm::AvailableToText() const {
    return GetGraphEnvironment().Options().data.DateTime(available.to);
}
