/*
 * Moves the settings of one report sheet between the working tree and the pages of its editor. On
 * most pages Load copies keys into members, edits change the members, and Store checks them and
 * writes them back; the lists of series and graphs are written to the tree at once and then loaded
 * again. The pages share m_context and look the sheet up anew on each call, so a tree filled with
 * another sheet needs only ReloadPages. Start has to come first, because it alone reads the data's
 * first and last sample times.
 */
#include "qvxcwin/report/SheetEditorModel.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/report/ReportEnvironment.h"
#include "qvxcwin/report/ReportSheet.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Indexed by the "time_span" number that sheets store: 0 gives 1412, 8 gives 1963 and 13 gives
// 1421. Moving or inserting an entry would change the text shown for sheets already saved.
constexpr unsigned kPresetTexts[] = {1412, 1413, 1414, 1415, 1416, 1417, 1418,
                                     1419, 1963, 1422, 1423, 1964, 1420, 1421};
// Has to equal the length of kPresetTexts, since it is the bound tested before that table is
// indexed.
constexpr int kPresets = 14;
// Counted in CP1250 bytes with room for a terminator: 511 bytes pass, 512 are refused.
constexpr size_t kTextLimit = 512;
// Lies above INT32_MAX, the largest time SheetTimePage::Store accepts, so a stored time cannot be
// mistaken for it.
constexpr uint32_t kSampleMarker = 0xFFFFFFFFu;

// Leaves the page unset; StorePage fills it in. An id of 0 is used where the caller puts a ready
// text into the error.
FormError Refusal(unsigned id, int field = 0) {
    FormError error;
    error.message_id = id;
    error.field = field;
    return error;
}

wxString DateTime(int64_t time) {
    wxString out;
    FormatDateTime(out, time, true);
    return out;
}

wxString YesNo(bool yes) { return LoadString(yes ? 57649 : 13); }

wxString Key(cfg_node_t *sheet, const char *key) { return FromCp1250(cfg_node_get(sheet, key)); }

// The sheet's logo picture is a file of the images folder.
bool LogoFileExists(cfg_node_t *sheet) {
    const char *name = cfg_node_get(sheet, "logo_file_name");
    const std::string folder = GetReportEnvironment().ImagesFolder();
    if (name == nullptr || *name == '\0' || folder.empty()) return false;
    // With an error code, a path that cannot be examined counts as a missing picture instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(folder + "/" + std::string(FromCp1250(name).utf8_str()), ec);
}

}  // namespace

cfg_node_t *SheetContext::Sheet() const { return GetSheetNode(tree); }

// The index of a text is its preset number, as SelectPreset expects it.
std::vector<wxString> SheetPresetTexts() {
    std::vector<wxString> out;
    for (unsigned id : kPresetTexts) out.push_back(LoadString(id));
    return out;
}

// Reads the tree and not the pages, so an edited text, time or check box shows up only after its
// page was stored. The leading number of a row is its depth: 0 for a section, 1 for its entries, 2
// for the series of a graph.
std::vector<SheetRow> SheetSummaryRows(cfg_tree_t *tree, int64_t now) {
    std::vector<SheetRow> rows;
    cfg_node_t *sheet = GetSheetNode(tree);
    if (sheet == nullptr) return rows;
    const int span = cfg_node_get_int(sheet, "time_span", 0);
    const int64_t from = cfg_node_get_uint(sheet, "time_from", 0);
    // A sheet without an end time is shown as ending now.
    const int64_t to = cfg_node_get_uint(sheet, "time_to", static_cast<uint32_t>(now));
    wxString range;
    if (span == 0) range = LoadString(1412);
    else if (span == 1) range = DateTime(from) + " - " + DateTime(to);
    else if (span == 2) range = wxString::Format(LoadString(57661), DateTime(to));
    else if (span == 3) range = wxString::Format(LoadString(436), DateTime(from));
    else if (span >= 4 && span < kPresets) range = LoadString(kPresetTexts[span]);
    rows.push_back({0, false, LoadString(435), range});

    rows.push_back({0, true, LoadString(57658), {}});
    const bool logo = cfg_node_get_int(sheet, "logo_enable", 1) != 0;
    rows.push_back({1, false, LoadString(437), YesNo(logo)});
    // A logo asked for whose picture is not there is left out of the
    // report without a word: the summary says so before.
    if (logo && !LogoFileExists(sheet)) {
        const char *name = cfg_node_get(sheet, "logo_file_name");
        rows.push_back({1, false, LoadString(k_string_logo_missing), name != nullptr ? FromCp1250(name) : wxString()});
    }

    rows.push_back({0, true, LoadString(57638), {}});
    const std::vector<SheetSeriesRef> series = SheetSeries(tree, sheet);
    for (const SheetSeriesRef &s : series) rows.push_back({1, false, FromCp1250(s.name), {}});
    if (series.empty()) rows.push_back({1, true, LoadString(433), {}});

    rows.push_back({0, true, LoadString(57660), {}});
    const std::vector<SheetGraphRef> graphs = SheetGraphs(tree, sheet, 0);
    for (const SheetGraphRef &g : graphs) {
        // Positions count from 0 and the shown numbers from 1.
        rows.push_back({1, true, wxString::Format(LoadString(57657), g.position + 1), {}});
        for (const SheetSeriesRef &s : g.series) rows.push_back({2, false, FromCp1250(s.name), {}});
    }
    if (graphs.empty()) rows.push_back({1, true, LoadString(434), {}});

    rows.push_back({0, true, LoadString(57662), {}});
    const bool alarms = cfg_node_get_int(sheet, "alarms_enable", 1) != 0;
    rows.push_back({1, false, LoadString(454), YesNo(alarms)});
    if (alarms) rows.push_back({1, false, LoadString(455), YesNo(cfg_node_get_int(sheet, "alarms_list", 0) != 0)});
    return rows;
}

// ---- time ----------------------------------------------------------------------

void SheetTimePage::Start(int64_t now) {
    {
        // Held just for the two reads; the block ends before Load. A failed read leaves 0 as the
        // time.
        CLogDataLock lock(m_context.log);
        m_first = m_last = 0;
        if (qdm_first_time(m_context.log, nullptr, &m_first) != 0) m_first = 0;
        if (qdm_last_time(m_context.log, nullptr, &m_last) != 0) m_last = 0;
    }
    Load(now);
}

void SheetTimePage::Load(int64_t now) {
    cfg_node_t *sheet = m_context.Sheet();
    if (sheet == nullptr) return;
    m_preset = cfg_node_get_int(sheet, "time_span", 0);
    const uint32_t from = cfg_node_get_uint(sheet, "time_from", 0);
    const uint32_t to = cfg_node_get_uint(sheet, "time_to", 0);
    // The marker stands for the data's first (last) sample.
    m_from = from == kSampleMarker ? m_first : from;
    m_to = to == kSampleMarker ? m_last : to;
    // Applied before the loaded values are noted. A preset counted from now may move the range on
    // each load, and Store would otherwise take that move for an edit.
    Apply(now);
    m_loadedPreset = m_preset;
    m_loadedFrom = m_from;
    m_loadedTo = m_to;
}

// Makes the range fit the preset. Preset 1 keeps both ends, 2 keeps the end and starts at the
// first sample, 3 keeps the start and ends at the last sample, and 4 to 13 are computed by the
// data set. Preset 0 and unknown numbers cover all samples.
void SheetTimePage::Apply(int64_t now) {
    switch (m_preset) {
    case 1:
        break;
    case 2:
        m_from = m_first;
        break;
    case 3:
        m_to = m_last;
        break;
    default:
        if (m_preset >= 4 && m_preset < kPresets) {
            // Work copies: when the computation fails, the old range stays whole.
            int64_t from = m_from;
            int64_t to = m_to;
            if (m_context.log->GetPresetRange(m_preset, m_from, m_to, &from, &to, now) == 0) {
                m_from = from;
                m_to = to;
            }
        } else {
            m_from = m_first;
            m_to = m_last;
        }
    }
}

void SheetTimePage::SelectPreset(int preset, int64_t now) {
    m_preset = preset;
    Apply(now);
    m_context.Modified();
}

void SheetTimePage::SetFrom(int64_t time) {
    m_from = time;
    m_context.Modified();
}

void SheetTimePage::SetTo(int64_t time) {
    m_to = time;
    m_context.Modified();
}

std::optional<FormError> SheetTimePage::Store() {
    cfg_node_t *sheet = m_context.Sheet();
    if (sheet == nullptr) return Refusal(446);
    // The keys hold 32-bit unsigned numbers. Without this test a time of -1 would be cast to
    // 4294967295, the sample marker, and the next Load would replace it with the first or last
    // sample. Both ends are tested before the first write, so a refusal leaves the sheet
    // unchanged.
    auto fits = [](int64_t t) { return t >= 0 && t <= INT32_MAX; };
    if (!fits(m_from) || !fits(m_to)) return Refusal(446);
    cfg_node_set_int(sheet, "time_span", m_preset);
    cfg_node_set_uint(sheet, "time_from", static_cast<uint32_t>(m_from));
    cfg_node_set_uint(sheet, "time_to", static_cast<uint32_t>(m_to));
    if (m_preset != m_loadedPreset || m_from != m_loadedFrom || m_to != m_loadedTo) m_context.Modified();
    return std::nullopt;
}

// ---- names ---------------------------------------------------------------------

namespace {
// Parallel to kNameLimits and indexed by the page's Field values: the order of the three has to
// stay the same everywhere.
constexpr const char *kNameKeys[] = {"title", "header_notes", "footer_notes"};
constexpr unsigned kNameLimits[] = {443, 444, 445};
}  // namespace

void SheetNamesPage::Load() {
    cfg_node_t *sheet = m_context.Sheet();
    if (sheet == nullptr) return;
    // A sheet without a text shows an empty box, not the last sheet's.
    for (int i = 0; i < 3; i++) m_texts[i] = m_loaded[i] = Key(sheet, kNameKeys[i]);
}

void SheetNamesPage::Edit(Field field, const wxString &text) {
    m_texts[field] = text;
    // Compared with the loaded text, so typing the original text again reports no change.
    if (text != m_loaded[field]) m_context.Modified();
}

std::optional<FormError> SheetNamesPage::Store() {
    cfg_node_t *sheet = m_context.Sheet();
    if (sheet == nullptr) return Refusal(kNameLimits[0], kTitle);
    // The texts are stored one by one: when the second is refused, the first is already in the
    // sheet. The index goes into the error as the field at fault.
    for (int i = 0; i < 3; i++) {
        std::string text;
        wxString error;
        if (!ToCp1250(m_texts[i], text, &error)) {
            // The converter's own message is used, so no message number is needed.
            FormError e = Refusal(0, i);
            e.text = error;
            return e;
        }
        if (text.size() >= kTextLimit) return Refusal(kNameLimits[i], i);
        if (cfg_node_set(sheet, kNameKeys[i], text.c_str()) != 0) return Refusal(kNameLimits[i], i);
    }
    for (int i = 0; i < 3; i++) {
        if (m_texts[i] != m_loaded[i]) {
            m_context.Modified();
            break;
        }
    }
    return std::nullopt;
}

// ---- series --------------------------------------------------------------------

void SheetVarsPage::Load() {
    cfg_node_t *sheet = m_context.Sheet();
    if (sheet == nullptr) return;
    m_names.clear();
    for (const SheetSeriesRef &s : SheetSeries(m_context.tree, sheet)) m_names.push_back(FromCp1250(s.name));
    statistics = cfg_node_get_int(sheet, "var_statistics", 1) != 0;
    db = cfg_node_get_int(sheet, "var_db", 0) != 0;
}

// Read from the tree because m_names holds only the names, while the chooser also matches by type.
std::vector<SeriesChoice> SheetVarsPage::Choices() const {
    std::vector<SeriesChoice> out;
    for (const SheetSeriesRef &s : SheetSeries(m_context.tree, m_context.Sheet()))
        out.push_back({s.name, s.type, s.position});
    return out;
}

namespace {

// Nodes named by the tree, one per choice, with the given keys.
void WriteChoices(cfg_tree_t *tree, cfg_node_t *list, const std::vector<SeriesChoice> &choices, const char *name_key,
                  const char *type_key, const char *pos_key) {
    // Positions are written as given, so the caller has to number the choices without gaps from 0,
    // as SeriesChooserModel::Result does; NodesByPosition ends its walk at the first gap.
    for (const SeriesChoice &c : choices) {
        cfg_node_t *n = cfg_section_add_unique(tree, list);
        if (n == nullptr) return;
        cfg_node_set(n, name_key, c.name.c_str());
        cfg_node_set_int(n, type_key, c.type);
        cfg_node_set_int(n, pos_key, c.position);
    }
}

// Collects the nodes before anything is done to them, so a caller can delete them without an
// iterator standing in the list. A missing section gives an empty list.
std::vector<cfg_node_t *> ChildrenOf(cfg_tree_t *tree, cfg_node_t *section) {
    std::vector<cfg_node_t *> out;
    cfg_iter_t it;
    if (section == nullptr || !cfg_node_section_first(tree, section, &it)) return out;
    while (cfg_node_t *n = cfg_section_next_node(tree, &it)) out.push_back(n);
    return out;
}

}  // namespace

void SheetVarsPage::ReplaceSeries(const std::vector<SeriesChoice> &choices) {
    cfg_node_t *sheet = m_context.Sheet();
    if (sheet == nullptr) return;
    m_context.Modified();
    // The old series go first: the new ones start again at position 0, and of two nodes with one
    // position just the first would be found.
    for (cfg_node_t *n : ChildrenOf(m_context.tree, cfg_node_find(m_context.tree, sheet, "var"))) cfg_node_delete(n);
    if (cfg_node_t *vars = SheetSubsection(m_context.tree, sheet, "var"))
        WriteChoices(m_context.tree, vars, choices, "var_name", "var_type", "var_pos");
    Load();
}

std::optional<FormError> SheetVarsPage::Store() {
    cfg_node_t *sheet = m_context.Sheet();
    // A sheet with series has to print them in at least one form, statistics or db; without series
    // both may be off.
    if (sheet == nullptr || (!m_names.empty() && !statistics && !db)) return Refusal(451);
    cfg_node_set_int(sheet, "var_statistics", statistics ? 1 : 0);
    cfg_node_set_int(sheet, "var_db", db ? 1 : 0);
    return std::nullopt;
}

// ---- graphs --------------------------------------------------------------------

void SheetGraphsPage::Load() {
    // Numbers the graphs without gaps first: positions 0 and 2 become 0 and 1. The rows below
    // carry these numbers, and GraphAt later finds the graph by them.
    NormalizeGraphPositions(m_context.tree);
    m_rows.clear();
    cfg_node_t *sheet = m_context.Sheet();
    if (sheet == nullptr) return;
    // The -1 marks the heading as not editable for CanEdit.
    m_rows.push_back({0, true, LoadString(432), {}, -1});
    for (const SheetGraphRef &g : SheetGraphs(m_context.tree, sheet, 0)) {
        m_rows.push_back({1, true, wxString::Format(LoadString(431), g.position + 1), {}, g.position});
        // A series row carries its graph's position, so choosing a series is enough to edit or
        // delete the graph.
        for (const SheetSeriesRef &s : g.series) m_rows.push_back({2, false, FromCp1250(s.name), {}, g.position});
    }
}

bool SheetGraphsPage::CanEdit(std::optional<size_t> row) const {
    return row && *row > 0 && *row < m_rows.size() && m_rows[*row].data >= 0;
}

std::vector<SeriesChoice> SheetGraphsPage::Choices(int position) const {
    std::vector<SeriesChoice> out;
    for (const SheetGraphRef &g : SheetGraphs(m_context.tree, m_context.Sheet(), 0))
        if (g.position == position)
            for (const SheetSeriesRef &s : g.series) out.push_back({s.name, s.type, s.position});
    return out;
}

namespace {

cfg_node_t *GraphAt(cfg_tree_t *tree, cfg_node_t *sheet, int position) {
    for (cfg_node_t *g : ChildrenOf(tree, cfg_node_find(tree, sheet, "graph")))
        if (cfg_node_get_int(g, "graph_pos", -1) == position) return g;
    return nullptr;
}

}  // namespace

// Replaces a graph by deleting it and adding a new section with the same "graph_pos": with graphs
// 0, 1, 2, editing 1 leaves the other two in place. A negative position deletes nothing and just
// adds.
void SheetGraphsPage::WriteGraph(int position, const std::vector<SeriesChoice> &choices) {
    cfg_node_t *sheet = m_context.Sheet();
    if (sheet == nullptr) return;
    if (position >= 0)
        if (cfg_node_t *old = GraphAt(m_context.tree, sheet, position)) cfg_node_delete(old);
    cfg_node_t *graphs = SheetSubsection(m_context.tree, sheet, "graph");
    cfg_node_t *graph = graphs != nullptr ? cfg_section_add_unique(m_context.tree, graphs) : nullptr;
    if (graph != nullptr) {
        cfg_node_set_int(graph, "graph_pos", position);
        if (cfg_node_t *vars = SheetSubsection(m_context.tree, graph, "graph_var"))
            WriteChoices(m_context.tree, vars, choices, "graph_var_name", "graph_var_type", "graph_var_pos");
    }
    // A graph added with a negative position gets its real number here.
    NormalizeGraphPositions(m_context.tree);
}

void SheetGraphsPage::AddGraph(const std::vector<SeriesChoice> &choices) {
    m_context.Modified();
    WriteGraph(kNewGraph, choices);
    Load();
}

void SheetGraphsPage::EditGraph(int position, const std::vector<SeriesChoice> &choices) {
    m_context.Modified();
    WriteGraph(position, choices);
    Load();
}

// Deleting graph 1 of 0, 1, 2 leaves 0 and 2; Load closes the gap, so the former graph 2 is then
// number 1. Positions taken from rows before the call are no longer valid.
void SheetGraphsPage::DeleteGraph(int position) {
    if (cfg_node_t *g = GraphAt(m_context.tree, m_context.Sheet(), position)) {
        cfg_node_delete(g);
        m_context.Modified();
    }
    Load();
}

// ---- alarms --------------------------------------------------------------------

void SheetAlarmsPage::Load() {
    cfg_node_t *sheet = m_context.Sheet();
    if (sheet == nullptr) return;
    // The defaults match those in SheetSummaryRows, so a sheet without these keys reads the same
    // in both places.
    m_enable = m_loadedEnable = cfg_node_get_int(sheet, "alarms_enable", 1) != 0;
    m_list = m_loadedList = cfg_node_get_int(sheet, "alarms_list", 0) != 0;
}

void SheetAlarmsPage::ClickEnable(bool checked) {
    m_enable = checked;
    m_context.Modified();
}

void SheetAlarmsPage::ClickList(bool checked) {
    m_list = checked;
    m_context.Modified();
}

std::optional<FormError> SheetAlarmsPage::Store() {
    cfg_node_t *sheet = m_context.Sheet();
    // Without a sheet this page accepts, where the time, names, series and logo pages refuse.
    if (sheet == nullptr) return std::nullopt;
    cfg_node_set_int(sheet, "alarms_enable", m_enable ? 1 : 0);
    cfg_node_set_int(sheet, "alarms_list", m_list ? 1 : 0);
    if (m_enable != m_loadedEnable) m_context.Modified();
    if (m_list != m_loadedList) m_context.Modified();
    return std::nullopt;
}

// ---- logo ----------------------------------------------------------------------

void SheetLogoPage::Load() {
    cfg_node_t *sheet = m_context.Sheet();
    if (sheet == nullptr) return;
    m_items.clear();
    m_selection = -1;
    m_loadedName.clear();
    if (cfg_node_get(sheet, "logo_file_name") != nullptr) {
        m_loadedName = Key(sheet, "logo_file_name");
        // The stored name becomes the one selected item for now, which is how Refresh learns which
        // name to keep.
        m_items.push_back(m_loadedName);
        m_selection = 0;
    }
    // Without a picture name the logo shows as off, even though the key defaults to on. Otherwise
    // Store would refuse a sheet whose logo nobody touched. The loaded state takes the same value,
    // so this is not reported as a change.
    m_enable = cfg_node_get_int(sheet, "logo_enable", 1) != 0 && !m_loadedName.empty();
    m_loadedEnable = m_enable;
    Refresh();
}

void SheetLogoPage::Refresh() {
    // Fetched before the list is emptied, because the name depends on the items and the selection.
    const wxString kept = Name();
    m_items.clear();
    m_selection = -1;
    std::error_code ec;
    const std::string folder = GetReportEnvironment().ImagesFolder();
    if (!folder.empty()) {
        for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
            const wxString name = wxString::FromUTF8(entry.path().filename().string());
            // The ending is compared in lower case, so "LOGO.JPG" is listed too.
            if (name.length() > 3 && name.Lower().EndsWith(".jpg")) m_items.push_back(name);
        }
    }
    std::sort(m_items.begin(), m_items.end(), [](const wxString &a, const wxString &b) { return a.CmpNoCase(b) < 0; });
    auto it = std::find(m_items.begin(), m_items.end(), kept);
    // A chosen picture that is gone from the folder stays in the list, so refreshing does not
    // silently change the sheet's choice. The match is by exact letter case, unlike the sorting.
    if (it == m_items.end() && !kept.empty()) {
        m_items.push_back(kept);
        std::sort(m_items.begin(), m_items.end(),
                  [](const wxString &a, const wxString &b) { return a.CmpNoCase(b) < 0; });
        it = std::find(m_items.begin(), m_items.end(), kept);
    }
    if (it != m_items.end()) m_selection = static_cast<int>(it - m_items.begin());
}

void SheetLogoPage::ClickEnable(bool checked) {
    m_enable = checked;
    m_context.Modified();
}

void SheetLogoPage::Select(int item) {
    m_selection = item >= 0 && static_cast<size_t>(item) < m_items.size() ? item : -1;
    m_context.Modified();
}

std::optional<FormError> SheetLogoPage::Store() {
    cfg_node_t *sheet = m_context.Sheet();
    // A picture is required just for an enabled logo; a disabled one may be stored without a name.
    if (sheet == nullptr || (m_enable && m_selection < 0)) return Refusal(442);
    std::string name;
    wxString error;
    // File names come from the disk as Unicode and may hold characters CP1250 lacks. The
    // conversion precedes both writes, so a refused name leaves the sheet as it was.
    if (!ToCp1250(Name(), name, &error)) {
        FormError e = Refusal(0);
        e.text = error;
        return e;
    }
    cfg_node_set_int(sheet, "logo_enable", m_enable ? 1 : 0);
    cfg_node_set(sheet, "logo_file_name", name.c_str());
    if (m_enable != m_loadedEnable || Name() != m_loadedName) m_context.Modified();
    return std::nullopt;
}

// ---- the editor ----------------------------------------------------------------

SheetEditorModel::SheetEditorModel(CLogData &log, cfg_tree_t *tree, std::function<void()> modified)
    : m_context{&log, tree, std::move(modified)},
      time(m_context),
      names(m_context),
      vars(m_context),
      graphs(m_context),
      alarms(m_context),
      logo(m_context) {}

void SheetEditorModel::Start(int64_t now) {
    time.Start(now);
    names.Load();
    vars.Load();
    graphs.Load();
    alarms.Load();
    logo.Load();
}

// For a working tree that now holds another sheet of the same data set: time.Load keeps the sample
// times that Start read.
void SheetEditorModel::ReloadPages(int64_t now) {
    time.Load(now);
    names.Load();
    vars.Load();
    graphs.Load();
    alarms.Load();
    logo.Load();
}

std::optional<FormError> SheetEditorModel::StorePage(int page) {
    std::optional<FormError> error;
    switch (page) {
    case kTime: error = time.Store(); break;
    case kNames: error = names.Store(); break;
    case kVars: error = vars.Store(); break;
    case kAlarms: error = alarms.Store(); break;
    case kLogo: error = logo.Store(); break;
    default: break;  // the summary and the graphs always accept
    }
    // The pages do not know their own number, so it is added here for the caller to show the right
    // one.
    if (error) error->page = page;
    return error;
}

// Stores page by page and stops at the first refusal; the pages before it are already written to
// the tree by then.
std::optional<FormError> SheetEditorModel::ValidateAll() {
    for (int page = 0; page < kPages; page++)
        if (std::optional<FormError> error = StorePage(page)) return error;
    return std::nullopt;
}
