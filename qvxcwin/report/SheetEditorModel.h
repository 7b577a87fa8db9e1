// The sheet editor's seven pages as models over the working sheet: each
// page loads some keys of the sheet into its fields and stores them back;
// every change a page or its user makes is reported through the modified
// callback. The window side (CDialogSiteSheetConfig) only shows them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "common/cfg_tree.h"
#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/report/SeriesChooser.h"

class CLogData;

// What every page works on: the data set, the working tree, the callback.
struct SheetContext {
    CLogData *log = nullptr;
    cfg_tree_t *tree = nullptr;
    std::function<void()> modified;

    cfg_node_t *Sheet() const;
    void Modified() const {
        if (modified) modified();
    }
};

// A row of the summary page and of the graphs page.
struct SheetRow {
    int depth = 0;  // 0 under the root, 1 inside a group ...
    bool group = false;
    wxString text;
    wxString value;
    int data = -1;  // the graph's position on the graphs page
};

// The summary page: the sheet as groups of rows.
std::vector<SheetRow> SheetSummaryRows(cfg_tree_t *tree, int64_t now);
// The texts of the time-range presets 0..13, in preset order.
std::vector<wxString> SheetPresetTexts();

class SheetTimePage {
public:
    explicit SheetTimePage(const SheetContext &context) : m_context(context) {}
    // Reads the data set's first and last times, then loads.
    void Start(int64_t now);
    void Load(int64_t now);
    // The user's choice of a preset; the pickers follow it.
    void SelectPreset(int preset, int64_t now);
    void SetFrom(int64_t time);
    void SetTo(int64_t time);
    bool FromEnabled() const { return m_preset == 1 || m_preset == 3; }
    bool ToEnabled() const { return m_preset == 1 || m_preset == 2; }
    // 446 for a moment outside the 32-bit second counts.
    std::optional<FormError> Store();

    int preset() const { return m_preset; }
    int64_t from() const { return m_from; }
    int64_t to() const { return m_to; }

private:
    void Apply(int64_t now);

    SheetContext m_context;
    int64_t m_first = 0;
    int64_t m_last = 0;
    int m_preset = 0;
    int64_t m_from = 0;
    int64_t m_to = 0;
    int m_loadedPreset = 0;
    int64_t m_loadedFrom = 0;
    int64_t m_loadedTo = 0;
};

class SheetNamesPage {
public:
    enum Field { kTitle, kHeader, kFooter };
    explicit SheetNamesPage(const SheetContext &context) : m_context(context) {}
    void Load();
    // The user's edit of a box.
    void Edit(Field field, const wxString &text);
    const wxString &Text(Field field) const { return m_texts[field]; }
    // 443, 444, 445 for a text of 512 characters or more, in this order;
    // what was written before a refusal stays.
    std::optional<FormError> Store();

private:
    SheetContext m_context;
    wxString m_texts[3];
    wxString m_loaded[3];
};

class SheetVarsPage {
public:
    explicit SheetVarsPage(const SheetContext &context) : m_context(context) {}
    void Load();
    const std::vector<wxString> &names() const { return m_names; }
    // The sheet's series as the chooser takes them.
    std::vector<SeriesChoice> Choices() const;
    // The chooser's OK: the sheet's series become the choice.
    void ReplaceSeries(const std::vector<SeriesChoice> &choices);
    bool statistics = true;
    bool db = false;
    // 451 with series and neither box checked.
    std::optional<FormError> Store();

private:
    SheetContext m_context;
    std::vector<wxString> m_names;
};

class SheetGraphsPage {
public:
    static constexpr int kNewGraph = 10000;
    explicit SheetGraphsPage(const SheetContext &context) : m_context(context) {}
    // Renumbers the graphs, then lists them.
    void Load();
    const std::vector<SheetRow> &rows() const { return m_rows; }
    // Edit and delete need a selected graph row (not the first row).
    bool CanEdit(std::optional<size_t> row) const;
    std::vector<SeriesChoice> Choices(int position) const;
    // A new graph goes last.
    void AddGraph(const std::vector<SeriesChoice> &choices);
    void EditGraph(int position, const std::vector<SeriesChoice> &choices);
    void DeleteGraph(int position);

private:
    void WriteGraph(int position, const std::vector<SeriesChoice> &choices);

    SheetContext m_context;
    std::vector<SheetRow> m_rows;
};

class SheetAlarmsPage {
public:
    explicit SheetAlarmsPage(const SheetContext &context) : m_context(context) {}
    void Load();
    void ClickEnable(bool checked);
    void ClickList(bool checked);
    bool enable() const { return m_enable; }
    bool list() const { return m_list; }
    bool ListEnabled() const { return m_enable; }
    std::optional<FormError> Store();

private:
    SheetContext m_context;
    bool m_enable = true;
    bool m_list = false;
    bool m_loadedEnable = true;
    bool m_loadedList = false;
};

class SheetLogoPage {
public:
    explicit SheetLogoPage(const SheetContext &context) : m_context(context) {}
    void Load();
    // Lists the ".jpg" pictures of the images folder; the current name
    // stays chosen, listed even when its file is gone.
    void Refresh();
    void ClickEnable(bool checked);
    void Select(int item);
    bool enable() const { return m_enable; }
    const std::vector<wxString> &items() const { return m_items; }
    int selection() const { return m_selection; }
    wxString Name() const { return m_selection >= 0 ? m_items[static_cast<size_t>(m_selection)] : wxString(); }
    // 442 with the box checked and no picture chosen.
    std::optional<FormError> Store();

private:
    SheetContext m_context;
    bool m_enable = true;
    std::vector<wxString> m_items;
    int m_selection = -1;
    bool m_loadedEnable = true;
    wxString m_loadedName;
};

// The seven pages together; page indexes 0 summary, 1 time, 2 names,
// 3 series, 4 graphs, 5 alarms, 6 logo.
class SheetEditorModel {
public:
    enum Page { kInfo, kTime, kNames, kVars, kGraphs, kAlarms, kLogo, kPages };
    SheetEditorModel(CLogData &log, cfg_tree_t *tree, std::function<void()> modified);

    void Start(int64_t now);
    void ReloadPages(int64_t now);
    // Stores the pages in order; the first refusal, with its page.
    std::optional<FormError> ValidateAll();
    // Stores one page (when it is left); the refusal, if any.
    std::optional<FormError> StorePage(int page);
    std::vector<SheetRow> SummaryRows(int64_t now) const { return SheetSummaryRows(m_context.tree, now); }

    SheetContext m_context;
    SheetTimePage time;
    SheetNamesPage names;
    SheetVarsPage vars;
    SheetGraphsPage graphs;
    SheetAlarmsPage alarms;
    SheetLogoPage logo;
};
