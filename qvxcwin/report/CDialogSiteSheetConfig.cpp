/*
 * Builds a tabbed editor for a report sheet: seven panels, each showing one part of a shared
 * SheetEditorModel in wx controls and passing the user's edits back to it. The notebook drives a
 * panel with two calls in fixed order, Load to bring the model's part up to date from the sheet
 * and ToWindow to show it. Leaving a tab stores it first, and a refusal vetoes the change of tab.
 * Where an edit can affect other controls, its handler changes the model and then redraws from it
 * instead of adjusting the controls itself. Choosing series goes through the replaceable
 * run_chooser callback.
 */
#include "qvxcwin/controls/CDatePicker.h"
#include "qvxcwin/report/ReportEnvironment.h"
#include "qvxcwin/report/CDialogSiteSheetConfig.h"

#include <algorithm>
#include <array>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dateevt.h>
#include <wx/dateevt.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/report/CDialogLogDataVars.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// Whole seconds, the unit in which the model's moments are kept; the division drops the rest, so
// 1999 ms gives 1.
int64_t Now() { return GetClock().WallMs() / 1000; }

// A list of rows; groups and their members indented by depth.
wxListCtrl *RowList(wxWindow *parent, int id, bool values) {
    // With values the columns start at 250 + 220 = 470 of the 480 pixels, without them at a single
    // 440. Only one row can be selected, so FirstSelected finds the whole selection.
    auto *list = new wxListCtrl(parent, id, wxDefaultPosition, wxSize(480, 300),
                                wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    list->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, values ? 250 : 440);
    if (values) list->InsertColumn(1, wxString(), wxLIST_FORMAT_LEFT, 220);
    return list;
}

// Widens the columns to their widest text (they keep at least the width
// they were made with: a row's text is never cut) and the list to its
// columns, growing the dialog when it no longer holds the list.
void FitColumns(wxListCtrl *list, const std::vector<std::array<wxString, 2>> &texts,
                const std::vector<bool> &bold) {
    // The list draws a cell's text this far in from the column's edges.
    constexpr int kCellMargin = 16;
    // FillRows draws group rows in bold, so they are measured in bold as well; the plain font
    // would give too small a width.
    const wxFont plain = list->GetFont();
    const wxFont strong = plain.Bold();
    int total = 0;
    // Each row of texts holds two cells, so the list may have at most two columns.
    for (int c = 0; c < list->GetColumnCount(); c++) {
        // Starting from the current width means that a column only grows: it stays wide after its
        // widest row is gone. A text of 300 pixels in a column of 250 gives 316 with the margin.
        int width = list->GetColumnWidth(c);
        for (size_t i = 0; i < texts.size(); i++) {
            if (texts[i][c].empty()) continue;
            int w = 0, h = 0;
            list->GetTextExtent(texts[i][c], &w, &h, nullptr, nullptr, bold[i] ? &strong : &plain);
            width = std::max(width, w + kCellMargin);
        }
        if (width != list->GetColumnWidth(c)) list->SetColumnWidth(c, width);
        total += width;
    }
    // Leaves room for a vertical scroll bar beside the columns, so that a long list does not also
    // need a horizontal one. Columns of 316 + 220 with a bar of 16 need 536 + 16 + 4 = 556.
    const int needed = total + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list) + 4;
    if (needed <= list->GetMinSize().x) return;
    list->SetMinSize(wxSize(needed, list->GetMinSize().y));
    // Drops the cached best sizes, so that the dialog's GetBestSize below counts the new minimum
    // width.
    list->InvalidateBestSize();
    wxWindow *top = wxGetTopLevelParent(list);
    if (top == nullptr || top->GetSizer() == nullptr) return;
    const wxSize best = top->GetBestSize();
    const wxSize size = top->GetSize();
    // Only the width grows, and only when it is too small; a height or a larger width set by the
    // user is kept.
    if (best.x > size.x) top->SetSize(wxSize(best.x, size.y));
    top->Layout();
}

// Rebuilds the list in the order of rows, so item i stands for rows[i]; GraphsPage::Selected
// depends on that. The old selection goes away with the old items.
void FillRows(wxListCtrl *list, const std::vector<SheetRow> &rows) {
    list->DeleteAllItems();
    std::vector<std::array<wxString, 2>> texts;
    std::vector<bool> bold;
    for (size_t i = 0; i < rows.size(); i++) {
        // Each level of depth puts four blanks before the text, so depth 2 gives eight. The
        // indented text is kept because FitColumns has to measure what is really drawn.
        texts.push_back({wxString(' ', 4 * rows[i].depth) + rows[i].text, rows[i].value});
        bold.push_back(rows[i].group);
        const long item = list->InsertItem(static_cast<long>(i), texts.back()[0]);
        // A list of one column leaves the value out; FitColumns then does not measure it either,
        // as it stops at the list's column count.
        if (list->GetColumnCount() > 1) list->SetItem(item, 1, rows[i].value);
        if (rows[i].group) list->SetItemFont(item, list->GetFont().Bold());
    }
    FitColumns(list, texts, bold);
}

// The search starts before the first row (-1). No selection also comes back as -1, which is turned
// into nullopt before the cast could make a huge index of it.
std::optional<size_t> FirstSelected(wxListCtrl *list) {
    const long item = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return item < 0 ? std::nullopt : std::optional<size_t>(static_cast<size_t>(item));
}

wxStaticText *BoldHeading(wxWindow *parent, const char *text) {
    auto *heading = new wxStaticText(parent, 2467, Tr(text));
    CWndAttr attr;
    attr.AttachTo(heading);
    attr.SetBold(true);
    // Sized for the bold font, not the one it was made with.
    const wxSize extent = heading->GetTextExtent(heading->GetLabel());
    heading->SetMinSize(wxSize(extent.x + 2, std::max(extent.y, heading->GetBestSize().y)));
    return heading;
}

}  // namespace

// One page: moves the model's fields into its controls and back.
class CDialogSiteSheetConfig::Page : public wxPanel {
public:
    Page(CDialogSiteSheetConfig *sheet) : wxPanel(sheet), m_sheet(sheet) {}
    // The model's page is loaded; show it.
    virtual void ToWindow() = 0;
    // The page's model loads from the sheet.
    virtual void Load() = 0;

protected:
    // All pages work on the notebook's one model, so what one page changes there is seen by the
    // others.
    SheetEditorModel &model() { return m_sheet->m_model; }
    // The notebook is the wx parent of the page and its way to the model and to run_chooser.
    CDialogSiteSheetConfig *m_sheet;
    // Set while ToWindow fills the controls, so that a handler can tell this from the user's
    // typing; only NamesPage needs it.
    bool m_filling = false;
};

namespace {

using Page = CDialogSiteSheetConfig::Page;
using C = CDialogSiteSheetConfig;

class InfoPage : public Page {
public:
    explicit InfoPage(C *sheet) : Page(sheet) {
        auto *column = new wxBoxSizer(wxVERTICAL);
        m_list = RowList(this, C::kSummary, true);
        column->Add(m_list, 1, wxEXPAND | wxALL, 5);
        SetSizer(column);
    }
    // There is nothing to load: ToWindow asks the model for the summary rows each time, with the
    // time of that moment.
    void Load() override {}
    void ToWindow() override { FillRows(m_list, model().SummaryRows(Now())); }

private:
    wxListCtrl *m_list;
};

// The model decides the preset, both moments and which pickers are enabled. So each handler here
// passes its change to the model and then redraws the whole page from it.
class TimePage : public Page {
public:
    explicit TimePage(C *sheet) : Page(sheet) {
        auto *grid = new wxFlexGridSizer(3, 5, 5);
        m_preset = new wxChoice(this, C::kPreset);
        for (const wxString &text : SheetPresetTexts()) m_preset->Append(text);
        m_fromDate = new CDatePicker(this, C::kFromDate);
        m_fromTime = new wxTimePickerCtrl(this, C::kFromTime);
        m_toDate = new CDatePicker(this, C::kToDate);
        m_toTime = new wxTimePickerCtrl(this, C::kToTime);
        grid->Add(new wxStaticText(this, wxID_ANY, LoadString(435) + ":"), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_preset);
        // The preset row fills two of the three grid columns; without the spacer the next label
        // would land in the third and shift all the rows below.
        grid->AddSpacer(0);
        grid->Add(new wxStaticText(this, wxID_ANY, Tr("Od:")), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_fromDate);
        grid->Add(m_fromTime);
        grid->Add(new wxStaticText(this, wxID_ANY, Tr("Do:")), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_toDate);
        grid->Add(m_toTime);
        auto *column = new wxBoxSizer(wxVERTICAL);
        column->Add(grid, 0, wxALL, 10);
        SetSizer(column);
        m_preset->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) {
            // The position in the choice is the preset's number, so SheetPresetTexts has to list
            // the presets in the order of their numbers.
            model().time.SelectPreset(m_preset->GetSelection(), Now());
            ToWindow();
        });
        // The date and time pickers send different event types, but both carry a wxDateEvent, so
        // one loop can bind the pair to the same handler. The argument true stands for the start
        // of the range.
        for (wxWindow *w : {static_cast<wxWindow *>(m_fromDate), static_cast<wxWindow *>(m_fromTime)})
            w->Bind(w == m_fromDate ? wxEVT_DATE_CHANGED : wxEVT_TIME_CHANGED,
                    [this](wxDateEvent &) { PickerChanged(true); });
        for (wxWindow *w : {static_cast<wxWindow *>(m_toDate), static_cast<wxWindow *>(m_toTime)})
            w->Bind(w == m_toDate ? wxEVT_DATE_CHANGED : wxEVT_TIME_CHANGED,
                    [this](wxDateEvent &) { PickerChanged(false); });
    }
    void Load() override { model().time.Load(Now()); }
    void ToWindow() override {
        SheetTimePage &time = model().time;
        // A preset outside 0 to 13 leaves the choice with nothing selected: -1 and 14 both give
        // wxNOT_FOUND.
        m_preset->SetSelection(time.preset() >= 0 && time.preset() < 14 ? time.preset() : wxNOT_FOUND);
        Show(m_fromDate, m_fromTime, time.from(), time.FromEnabled());
        Show(m_toDate, m_toTime, time.to(), time.ToEnabled());
    }

private:
    static void Show(CDatePicker *date, wxTimePickerCtrl *time, int64_t moment, bool enabled) {
        // Both pickers get the same full moment; one shows its date and the other its time of day,
        // in local time.
        const wxDateTime when(static_cast<time_t>(moment));
        date->SetValue(when);
        time->SetValue(when);
        date->Enable(enabled);
        time->Enable(enabled);
    }
    // Either picker of the pair may have changed, so the moment is put together again from both:
    // the day from one, the hour, minute and second from the other. wxDateTime counts in
    // milliseconds, hence the division: 1700000000000 becomes 1700000000.
    void PickerChanged(bool from) {
        CDatePicker *date = from ? m_fromDate : m_toDate;
        wxTimePickerCtrl *time = from ? m_fromTime : m_toTime;
        wxDateTime when = date->GetValue();
        int h = 0, m = 0, s = 0;
        time->GetTime(&h, &m, &s);
        when.SetHour(static_cast<wxDateTime::wxDateTime_t>(h));
        when.SetMinute(static_cast<wxDateTime::wxDateTime_t>(m));
        when.SetSecond(static_cast<wxDateTime::wxDateTime_t>(s));
        const int64_t moment = when.GetValue().GetValue() / 1000;
        if (from) model().time.SetFrom(moment);
        else model().time.SetTo(moment);
        ToWindow();
    }

    wxChoice *m_preset;
    CDatePicker *m_fromDate;
    wxTimePickerCtrl *m_fromTime;
    CDatePicker *m_toDate;
    wxTimePickerCtrl *m_toTime;
};

class NamesPage : public Page {
public:
    explicit NamesPage(C *sheet) : Page(sheet) {
        auto *column = new wxBoxSizer(wxVERTICAL);
        // The order must follow SheetNamesPage::Field: the index of a box is cast to that type for
        // both Edit and Text, so a box moved here alone would show and change another field.
        const std::pair<int, const char *> boxes[] = {
            {C::kTitle, N_("Tytuł")}, {C::kHeaderNotes, N_("Komentarz początkowy")},
            {C::kFooterNotes, N_("Komentarz końcowy")}};
        for (size_t i = 0; i < 3; i++) {
            column->Add(new wxStaticText(this, wxID_ANY, Tr(boxes[i].second)), 0, wxLEFT | wxTOP, 5);
            m_boxes[i] = new wxTextCtrl(this, boxes[i].first, wxString(), wxDefaultPosition, wxSize(-1, 60),
                                        wxTE_MULTILINE);
            column->Add(m_boxes[i], 1, wxEXPAND | wxALL, 5);
            m_boxes[i]->Bind(wxEVT_TEXT, [this, i](wxCommandEvent &) {
                if (!m_filling) model().names.Edit(static_cast<SheetNamesPage::Field>(i), m_boxes[i]->GetValue());
            });
        }
        SetSizer(column);
    }
    void Load() override { model().names.Load(); }
    void ToWindow() override {
        m_filling = true;
        // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so filling a box does not come back as
        // an edit.
        for (size_t i = 0; i < 3; i++) m_boxes[i]->ChangeValue(model().names.Text(static_cast<SheetNamesPage::Field>(i)));
        m_filling = false;
    }

private:
    wxTextCtrl *m_boxes[3];
};

class VarsPage : public Page {
public:
    explicit VarsPage(C *sheet) : Page(sheet) {
        auto *column = new wxBoxSizer(wxVERTICAL);
        column->Add(BoldHeading(this, "Zmienne występujące w raporcie"), 0, wxALL, 5);
        m_list = new wxListCtrl(this, C::kVarsList, wxDefaultPosition, wxSize(440, 220),
                                wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN);
        m_list->InsertColumn(0, LoadString(450), wxLIST_FORMAT_LEFT, 395);
        column->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
        column->Add(new wxButton(this, C::kVarsEdit, Tr("Edytuj")), 0, wxALL, 5);
        m_statistics = new wxCheckBox(this, C::kStatistics, Tr("Pokaż dane statystyczne"));
        m_db = new wxCheckBox(this, C::kDb, Tr("Pokaż pomiary zarejestrowane w bazie danych"));
        column->Add(m_statistics, 0, wxALL, 5);
        column->Add(m_db, 0, wxALL, 5);
        SetSizer(column);
        // The chooser works on a copy of the choices, and the model changes only on OK. A missing
        // run_chooser counts as a cancel. The parameter is the base wxEvent so that the button and
        // the activation of a row can share the handler.
        auto edit = [this](wxEvent &) {
            std::vector<SeriesChoice> choices = model().vars.Choices();
            if (m_sheet->run_chooser && m_sheet->run_chooser(choices)) {
                model().vars.ReplaceSeries(choices);
                ToWindow();
            }
        };
        FindWindow(C::kVarsEdit)->Bind(wxEVT_BUTTON, edit);
        m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, edit);
        // Both flags go straight into the model without a redraw, because no other control on the
        // page depends on them.
        m_statistics->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &e) { model().vars.statistics = e.IsChecked(); });
        m_db->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &e) { model().vars.db = e.IsChecked(); });
    }
    void Load() override { model().vars.Load(); }
    void ToWindow() override {
        m_list->DeleteAllItems();
        const std::vector<wxString> &names = model().vars.names();
        for (size_t i = 0; i < names.size(); i++) m_list->InsertItem(static_cast<long>(i), names[i]);
        m_statistics->SetValue(model().vars.statistics);
        m_db->SetValue(model().vars.db);
    }

private:
    wxListCtrl *m_list;
    wxCheckBox *m_statistics;
    wxCheckBox *m_db;
};

class GraphsPage : public Page {
public:
    explicit GraphsPage(C *sheet) : Page(sheet) {
        auto *column = new wxBoxSizer(wxVERTICAL);
        column->Add(BoldHeading(this, "Wykresy występujące w raporcie"), 0, wxALL, 5);
        m_list = RowList(this, C::kGraphsList, false);
        column->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
        auto *buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(new wxButton(this, C::kGraphAdd, Tr("Dodaj")), 0, wxRIGHT, 5);
        buttons->Add(new wxButton(this, C::kGraphEdit, Tr("Edytuj")), 0, wxRIGHT, 5);
        buttons->Add(new wxButton(this, C::kGraphDelete, Tr("Usuń")));
        column->Add(buttons, 0, wxALL, 5);
        SetSizer(column);
        FindWindow(C::kGraphAdd)->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
            // A new graph starts from an empty choice, while the edit handler below starts from
            // the series the graph already has.
            std::vector<SeriesChoice> choices;
            if (m_sheet->run_chooser && m_sheet->run_chooser(choices)) {
                model().graphs.AddGraph(choices);
                ToWindow();
            }
        });
        auto edit = [this](wxEvent &) {
            // The position is taken before the chooser opens and used again after it. Activating a
            // row and pressing the button both come here, so the selection is checked here and not
            // left to the button's state.
            std::optional<int> position = Selected();
            if (!position) return;
            std::vector<SeriesChoice> choices = model().graphs.Choices(*position);
            if (m_sheet->run_chooser && m_sheet->run_chooser(choices)) {
                model().graphs.EditGraph(*position, choices);
                ToWindow();
            }
        };
        FindWindow(C::kGraphEdit)->Bind(wxEVT_BUTTON, edit);
        m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, edit);
        FindWindow(C::kGraphDelete)->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
            if (std::optional<int> position = Selected()) {
                model().graphs.DeleteGraph(*position);
                ToWindow();
            }
        });
        // Deselection is bound too, so the buttons follow when the selection is cleared and not
        // just when it moves.
        for (auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED})
            m_list->Bind(type, [this](wxListEvent &) { UpdateButtons(); });
    }
    void Load() override { model().graphs.Load(); }
    void ToWindow() override {
        FillRows(m_list, model().graphs.rows());
        // Refilling the list drops the selection, so the buttons are brought up to date here
        // rather than left to the selection events.
        UpdateButtons();
    }

private:
    std::optional<int> Selected() {
        std::optional<size_t> row = FirstSelected(m_list);
        // The model's graph calls take the row's data as the position, not the index of the row in
        // the list. An index past the rows counts as no selection.
        if (!row || *row >= model().graphs.rows().size()) return std::nullopt;
        return model().graphs.rows()[*row].data;
    }
    void UpdateButtons() {
        // CanEdit is given the optional row as it is, so the model also answers for the case
        // without a selection.
        const bool can = model().graphs.CanEdit(FirstSelected(m_list));
        FindWindow(C::kGraphEdit)->Enable(can);
        FindWindow(C::kGraphDelete)->Enable(can);
    }

    wxListCtrl *m_list;
};

class AlarmsPage : public Page {
public:
    explicit AlarmsPage(C *sheet) : Page(sheet) {
        auto *column = new wxBoxSizer(wxVERTICAL);
        m_enable = new wxCheckBox(this, C::kAlarmsEnable, Tr("Dodaj informacje o przekroczeniach progów alarmowych"));
        m_list = new wxCheckBox(this, C::kAlarmsList, Tr("Pokaż wszystkie okresy wystąpienia alarmów"));
        column->Add(m_enable, 0, wxALL, 10);
        column->Add(m_list, 0, wxLEFT | wxRIGHT, 10);
        SetSizer(column);
        m_enable->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &e) {
            // Redrawn because the state of this box decides whether the other one is enabled; a
            // click on the other box changes nothing else and needs no redraw.
            model().alarms.ClickEnable(e.IsChecked());
            ToWindow();
        });
        m_list->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &e) { model().alarms.ClickList(e.IsChecked()); });
    }
    void Load() override { model().alarms.Load(); }
    void ToWindow() override {
        m_enable->SetValue(model().alarms.enable());
        m_list->SetValue(model().alarms.list());
        m_list->Enable(model().alarms.ListEnabled());
    }

private:
    wxCheckBox *m_enable;
    wxCheckBox *m_list;
};

class LogoPage : public Page {
public:
    explicit LogoPage(C *sheet) : Page(sheet) {
        auto *column = new wxBoxSizer(wxVERTICAL);
        m_enable = new wxCheckBox(this, C::kLogoEnable, Tr("Umieść logo"));
        column->Add(m_enable, 0, wxALL, 10);
        column->Add(new wxStaticText(this, wxID_ANY, Tr("Nazwa pliku na serwerze QVX:")), 0, wxLEFT, 10);
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        m_file = new wxChoice(this, C::kLogoFile, wxDefaultPosition, wxSize(260, -1));
        row->Add(m_file, 0, wxRIGHT, 5);
        row->Add(new wxButton(this, C::kLogoRefresh, Tr("Odśwież")));
        column->Add(row, 0, wxALL, 10);
        // Where the pictures are looked for here: the "images" folder beside
        // the program.
        wxString hint =
            Tr("Plik graficzny powinien zostać umieszczony w folderze %s.\nObsługiwany jest format pliku jpg.");
        // The folder's name is a narrow string, so it is converted with wxConvFile, the conversion
        // for file names. A translation of the hint has to keep the %s.
        hint.Replace("%s", wxString(GetReportEnvironment().ImagesFolder().c_str(), wxConvFile));
        auto *hint_text = new wxStaticText(this, wxID_ANY, hint);
        // The folder's name can make the hint long; breaking it at 420 pixels keeps the text from
        // setting the width of the page.
        hint_text->Wrap(420);
        column->Add(hint_text, 0, wxALL, 10);
        SetSizer(column);
        m_enable->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &e) { model().logo.ClickEnable(e.IsChecked()); });
        m_file->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { model().logo.Select(m_file->GetSelection()); });
        FindWindow(C::kLogoRefresh)->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
            // The items may differ after a refresh, so ToWindow fills the whole choice again.
            model().logo.Refresh();
            ToWindow();
        });
    }
    void Load() override { model().logo.Load(); }
    void ToWindow() override {
        m_enable->SetValue(model().logo.enable());
        // The choice is filled in the order of items(), so its index can go to Select unchanged. A
        // negative selection in the model shows as none.
        m_file->Clear();
        for (const wxString &item : model().logo.items()) m_file->Append(item);
        m_file->SetSelection(model().logo.selection() >= 0 ? model().logo.selection() : wxNOT_FOUND);
    }

private:
    wxCheckBox *m_enable;
    wxChoice *m_file;
};

}  // namespace

CDialogSiteSheetConfig::CDialogSiteSheetConfig(wxWindow *parent, CLogData &log, cfg_tree_t *tree,
                                               std::function<void()> modified)
    : wxNotebook(parent, wxID_ANY), m_model(log, tree, std::move(modified)) {
    // The default chooser lets the dialog edit the choices through the pointer. It holds log by
    // reference, so the data set must outlive this notebook.
    run_chooser = [this, &log](std::vector<SeriesChoice> &choices) {
        CDialogLogDataVars dialog(this, log, &choices);
        return dialog.ShowModal() == wxID_OK;
    };
    // This has to come before the pages: their ToWindow reads the model in the loop below, and no
    // page's Load is called here.
    m_model.Start(Now());
    // The index in this list is at once the tab's index, the number given to StorePage and the
    // page named in a FormError, and the captions follow the same order. A page that moves has to
    // move in all of these.
    m_pages = {new InfoPage(this), new TimePage(this), new NamesPage(this), new VarsPage(this),
               new GraphsPage(this), new AlarmsPage(this), new LogoPage(this)};
    const char *captions[] = {N_("Opis"),    N_("Czas"),    N_("Nazwy"), N_("Zmienne"),
                              N_("Wykresy"), N_("Alarmy"), N_("Logo")};
    for (size_t i = 0; i < m_pages.size(); i++) {
        m_pages[i]->ToWindow();
        AddPage(m_pages[i], Tr(captions[i]));
    }
    // Bound after the pages are added, so the selection of the first tab does not run these
    // handlers. Book events travel up from child windows, hence the check of the sender. An old
    // selection below 0 means there is no page to store.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent &event) {
        if (event.GetEventObject() == this && event.GetOldSelection() >= 0 && !StoreCurrent()) event.Veto();
    });
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent &event) {
        if (event.GetEventObject() != this) return;
        const int page = event.GetSelection();
        if (page < 0 || static_cast<size_t>(page) >= m_pages.size()) return;
        // The page that was left has already been stored by the handler above, so Load sees its
        // changes. Load must precede ToWindow, or the controls would show the model's previous
        // state.
        m_pages[static_cast<size_t>(page)]->Load();
        m_pages[static_cast<size_t>(page)]->ToWindow();
    });
}

bool CDialogSiteSheetConfig::StoreCurrent() {
    const int page = GetSelection();
    std::optional<FormError> error = m_model.StorePage(page);
    if (!error) return true;
    MessageBox(error->Text(), wxOK | wxICON_EXCLAMATION, this);
    return false;
}

bool CDialogSiteSheetConfig::ValidateAll() {
    std::optional<FormError> error = m_model.ValidateAll();
    if (!error) return true;
    // ChangeSelection, unlike SetSelection, sends no page events. Those would store the current
    // page, with a possible second message and veto, and would load the refused page again. An
    // error with a negative page belongs to no tab, so the current one stays.
    if (error->page >= 0) ChangeSelection(static_cast<size_t>(error->page));
    MessageBox(error->Text(), wxOK | wxICON_EXCLAMATION, this);
    return false;
}

// The model is reloaded for all pages before any of them redraws, and hidden pages are redrawn as
// well. Nothing is stored first, so a caller that wants to keep what is on the current page has to
// store it beforehand.
void CDialogSiteSheetConfig::ReloadPages() {
    m_model.ReloadPages(Now());
    for (Page *page : m_pages) page->ToWindow();
}
