/*
 * Builds a three-page options sheet over an OptionsForm and lets OK close it only when the checks
 * pass. The page builders create the controls and bind them to form fields through m_binder, and
 * ToWindow then fills them from the form. Input goes back page by page: Exchange runs when a page
 * is left or OK is pressed, and OnOK also validates the remaining pages in the model.
 * RunOptionsDialog puts loading from the configuration before this, and storing and saving after
 * it.
 */
#include "qvxcwin/app/CDialogOptions.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/CColorSelectButton.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/res/ProgramStrings.h"

CDialogOptions::CDialogOptions(wxWindow *parent, OptionsForm &form, int start_page)
    : wxPropertySheetDialog(parent, wxID_ANY, LoadString(105)), m_binder(form) {
    // The builders attach nine boxes (four for graphs, four for formats, one for other settings),
    // so the vector never grows past 16 and the attached entries are not moved.
    m_bold.reserve(16);
    wxBookCtrlBase *book = GetBookCtrl();
    // The order fixes the page numbers: 0 graph, 1 formats, 2 other settings. Exchange, Validate
    // and start_page use the same numbers, so a page moved here must be renumbered in the form's
    // checks too.
    book->AddPage(BuildGraphPage(book), LoadString(k_string_graph));
    book->AddPage(BuildFormatsPage(book), LoadString(k_string_formats));
    book->AddPage(BuildOtherPage(book), LoadString(k_string_other_settings));

    wxSizer *buttons = OkCancelButtons(this);
    GetInnerSizer()->Add(buttons, 0, wxEXPAND | wxALL, 5);
    // Bold only once the boxes' controls exist, which would otherwise take
    // the boxes' font.
    for (CWndAttr &box : m_bold) box.SetBold(true);
    LayoutDialog();

    // Needs the bindings made by all three builders. Setting a radio button from code sends no
    // event, so the colour choosers have to be updated by hand afterwards.
    m_binder.ToWindow();
    UpdateColourChoosers();
    // A start page outside 0 to 2, such as -1, leaves the book on its initial page.
    if (start_page >= 0 && start_page < static_cast<int>(book->GetPageCount())) book->SetSelection(start_page);
    Bind(wxEVT_BUTTON, &CDialogOptions::OnOK, this, wxID_OK);
    // Bound after SetSelection, which sends a page-changing event itself; bound earlier, merely
    // opening on another page would run the checks of the page being left.
    book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &CDialogOptions::OnPageChanging, this);
}

wxWindow *CDialogOptions::BuildGraphPage(wxWindow *book) {
    auto *page = new wxPanel(book);
    auto *column = new wxBoxSizer(wxVERTICAL);
    // Makes a titled box, adds it to the page's column and records it in m_bold, so that the
    // constructor can turn it bold later.
    auto group = [&](int, unsigned title) {
        auto *box = new wxStaticBoxSizer(wxVERTICAL, page, LoadString(title));
        m_bold.emplace_back();
        m_bold.back().AttachTo(box->GetStaticBox());
        column->Add(box, 0, wxEXPAND | wxALL, 5);
        return box;
    };
    // Adds one line of label, edit and optional unit, and binds the edit to the field. The label
    // takes the spare width, which pushes the edits to the right; a null unit adds no text.
    auto number_row = [&](wxStaticBoxSizer *box, int field, unsigned label, const char *unit) {
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        auto *text = new wxStaticText(box->GetStaticBox(), wxID_ANY, LoadString(label));
        text->Wrap(420);
        row->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        auto *edit = new wxTextCtrl(box->GetStaticBox(), field, wxString(), wxDefaultPosition, wxSize(70, -1));
        row->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
        if (unit != nullptr) row->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, Tr(unit)), 0,
                                      wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        box->Add(row, 0, wxEXPAND | wxALL, 3);
        m_binder.BindText(field, edit);
    };

    auto *colours = group(1112, k_string_graph_colours);
    wxWindow *cp = colours->GetStaticBox();
    const unsigned schemes[] = {k_string_white_on_black, k_string_black_on_white, k_string_own_colours};
    // Only the first button carries wxRB_GROUP, so the three exclude one another. Their order in
    // m_scheme matters: UpdateColourChoosers takes index 2 as the user's own colours.
    for (int i = 0; i < 3; i++) {
        auto *radio = new wxRadioButton(cp, 1106 + i, LoadString(schemes[i]), wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { UpdateColourChoosers(); });
        colours->Add(radio, 0, wxALL, 3);
        m_scheme.push_back(radio);
    }
    auto *grid = new wxFlexGridSizer(2, 5, 10);
    grid->Add(new wxStaticText(cp, wxID_ANY, LoadString(k_string_background)), 0, wxALIGN_CENTER_VERTICAL);
    m_bk = new CColorSelectButton(cp, 1101);
    grid->Add(m_bk);
    grid->Add(new wxStaticText(cp, wxID_ANY, LoadString(k_string_foreground)), 0, wxALIGN_CENTER_VERTICAL);
    m_fg = new CColorSelectButton(cp, 1102);
    grid->Add(m_fg);
    colours->Add(grid, 0, wxLEFT | wxBOTTOM, 20);
    m_binder.BindRadios(kScheme, m_scheme);
    m_binder.BindColour(kBkColor, m_bk);
    m_binder.BindColour(kFgColor, m_fg);

    auto *ranges = group(1109, k_string_axis_ranges);
    number_row(ranges, kMargin, k_string_margin, "%");
    number_row(ranges, kDrawPoint, k_string_draw_points, "min");

    auto *elements = group(1111, k_string_graph_elements);
    const std::pair<int, unsigned> checks[] = {{kLegend, k_string_legend},
                                               {kMinMax, k_string_min_max_mean_long},
                                               {kGridX, k_string_grid_x},
                                               {kGridY, k_string_grid_y}};
    for (const auto &[field, label] : checks) {
        auto *check = new wxCheckBox(elements->GetStaticBox(), field, LoadString(label));
        elements->Add(check, 0, wxALL, 3);
        m_binder.BindCheck(field, check);
    }

    auto *width = group(1110, k_string_line_width);
    number_row(width, kLineWidth, k_string_graph_line_width, nullptr);
    page->SetSizer(column);
    return page;
}

wxWindow *CDialogOptions::BuildFormatsPage(wxWindow *book) {
    auto *page = new wxPanel(book);
    auto *column = new wxBoxSizer(wxVERTICAL);
    struct Group {
        int field;
        unsigned title;
        unsigned label;
        std::vector<unsigned> radios;
    };
    const Group groups[] = {
        {kDecimal, k_string_number_format, k_string_decimal_separator, {k_string_system_settings, k_string_point, k_string_comma}},
        {kList, k_string_list_format, k_string_list_separator, {k_string_system_settings, k_string_semicolon, k_string_tab}},
        {kDate, k_string_date_format_group, k_string_date_format, {k_string_system_short, k_string_system_long, k_string_fixed_date}},
        {kTime, k_string_time_format_group, k_string_time_format, {k_string_system_settings, k_string_fixed_time}},
    };
    for (const Group &g : groups) {
        auto *box = new wxStaticBoxSizer(wxVERTICAL, page, LoadString(g.title));
        m_bold.emplace_back();
        m_bold.back().AttachTo(box->GetStaticBox());
        box->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, LoadString(g.label)), 0, wxALL, 3);
        std::vector<wxRadioButton *> radios;
        // Button ids count up from the group's field: a group of three uses field, field + 1 and
        // field + 2. wxRB_GROUP on the first button separates this group from the one before.
        for (size_t i = 0; i < g.radios.size(); i++) {
            auto *radio = new wxRadioButton(box->GetStaticBox(), g.field + static_cast<int>(i), LoadString(g.radios[i]),
                                            wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
            box->Add(radio, 0, wxLEFT | wxBOTTOM, 3);
            radios.push_back(radio);
        }
        // A separator of another character selects none of the three.
        wxRadioButton *none = nullptr;
        // Created last and without wxRB_GROUP, the hidden button belongs to the decimal group. It
        // can hold the selection while the three visible buttons are all clear; the other groups
        // pass null instead.
        if (g.field == kDecimal) {
            none = new wxRadioButton(box->GetStaticBox(), wxID_ANY, wxString());
            none->Hide();
        }
        m_binder.BindRadios(g.field, radios, none);
        column->Add(box, 0, wxEXPAND | wxALL, 5);
    }
    page->SetSizer(column);
    return page;
}

wxWindow *CDialogOptions::BuildOtherPage(wxWindow *book) {
    auto *page = new wxPanel(book);
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *box = new wxStaticBoxSizer(wxVERTICAL, page, LoadString(k_string_mkt));
    m_bold.emplace_back();
    m_bold.back().AttachTo(box->GetStaticBox());
    auto *grid = new wxFlexGridSizer(3, 5, 5);
    const std::tuple<int, unsigned, const char *> rows[] = {
        {kActivation, k_string_activation_energy, "kJ mol-1"},
        {kGasConstant, k_string_gas_constant, "J mol-1 K-1"}};
    for (const auto &[field, label, unit] : rows) {
        grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, LoadString(label)), 0, wxALIGN_CENTER_VERTICAL);
        auto *edit = new wxTextCtrl(box->GetStaticBox(), field, wxString(), wxDefaultPosition, wxSize(110, -1));
        grid->Add(edit);
        grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, Tr(unit)), 0, wxALIGN_CENTER_VERTICAL);
        m_binder.BindText(field, edit);
    }
    box->Add(grid, 0, wxALL, 5);
    column->Add(box, 0, wxEXPAND | wxALL, 5);
    page->SetSizer(column);
    return page;
}

// Tests that neither fixed scheme is selected instead of asking for the third button. The size
// check keeps the indexing valid, but both choosers must exist, so the graph page has to be built
// first.
void CDialogOptions::UpdateColourChoosers() {
    const bool chosen = m_scheme.size() == 3 && !m_scheme[0]->GetValue() && !m_scheme[1]->GetValue();
    m_bk->Enable(chosen);
    m_fg->Enable(chosen);
}

void CDialogOptions::OnPageChanging(wxBookCtrlEvent &event) {
    const int old = event.GetOldSelection();
    // A negative index means that no page is being left, so there is nothing to check. Otherwise
    // Exchange takes over the page's input, and a failure stops the change.
    if (old < 0 || m_binder.Exchange(old, this)) return;
    event.Veto();
    // GTK may have switched already: the page comes back.
    CallAfter([this, old] {
        // ChangeSelection, unlike SetSelection, sends no page-changing event, so going back does
        // not start this handler again.
        if (GetBookCtrl()->GetSelection() != old) GetBookCtrl()->ChangeSelection(static_cast<size_t>(old));
    });
}

void CDialogOptions::OnOK(wxCommandEvent &) {
    // The page in view first, so that its message comes before another's.
    wxBookCtrlBase *book = GetBookCtrl();
    const int current = book->GetSelection();
    if (!m_binder.Exchange(current, this)) return;
    // The other pages are checked in the model alone: their input was taken over when they were
    // left, and a page never opened still has its loaded values.
    for (int page = 0; page < static_cast<int>(book->GetPageCount()); page++) {
        if (page == current) continue;
        if (std::optional<FormError> error = m_binder.model().Validate(page)) {
            // The page is shown before the report so that the faulty field is visible when it gets
            // the focus. No event is sent, so the current page is not checked a second time.
            book->ChangeSelection(page);
            m_binder.Report(*error, this);
            return;
        }
    }
    FinishDialog(*this, wxID_OK);
}

bool RunOptionsDialog(wxWindow *parent, ClientConfig &config, int start_page) {
    // The form is declared before the dialog and so outlives it. Edits stay in the form until OK,
    // and a cancelled dialog leaves config untouched.
    OptionsForm form;
    form.Load(config);
    CDialogOptions dialog(parent, form, start_page);
    if (dialog.ShowModal() != wxID_OK) return false;
    form.Store(config);
    config.Save();
    return true;
}
