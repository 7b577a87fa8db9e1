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

namespace {

wxString u(const char *text) { return wxString::FromUTF8(text); }

}  // namespace

CDialogOptions::CDialogOptions(wxWindow *parent, OptionsForm &form, int start_page)
    : wxPropertySheetDialog(parent, wxID_ANY, LoadString(105)), m_binder(form) {
    m_bold.reserve(16);
    wxBookCtrlBase *book = GetBookCtrl();
    book->AddPage(BuildGraphPage(book), u("Wykres"));
    book->AddPage(BuildFormatsPage(book), u("Formaty"));
    book->AddPage(BuildOtherPage(book), u("Inne ustawienia"));

    wxSizer *buttons = OkCancelButtons(this);
    GetInnerSizer()->Add(buttons, 0, wxEXPAND | wxALL, 5);
    // Bold only once the boxes' controls exist, which would otherwise take
    // the boxes' font.
    for (CWndAttr &box : m_bold) box.SetBold(true);
    LayoutDialog();

    m_binder.ToWindow();
    UpdateColourChoosers();
    if (start_page >= 0 && start_page < static_cast<int>(book->GetPageCount())) book->SetSelection(start_page);
    Bind(wxEVT_BUTTON, &CDialogOptions::OnOK, this, wxID_OK);
    book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &CDialogOptions::OnPageChanging, this);
}

wxWindow *CDialogOptions::BuildGraphPage(wxWindow *book) {
    auto *page = new wxPanel(book);
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto group = [&](int, const char *title) {
        auto *box = new wxStaticBoxSizer(wxVERTICAL, page, u(title));
        m_bold.emplace_back();
        m_bold.back().AttachTo(box->GetStaticBox());
        column->Add(box, 0, wxEXPAND | wxALL, 5);
        return box;
    };
    auto number_row = [&](wxStaticBoxSizer *box, int field, const char *label, const char *unit) {
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        auto *text = new wxStaticText(box->GetStaticBox(), wxID_ANY, u(label));
        text->Wrap(420);
        row->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        auto *edit = new wxTextCtrl(box->GetStaticBox(), field, wxString(), wxDefaultPosition, wxSize(70, -1));
        row->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
        if (unit != nullptr) row->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, u(unit)), 0,
                                      wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        box->Add(row, 0, wxEXPAND | wxALL, 3);
        m_binder.BindText(field, edit);
    };

    auto *colours = group(1112, "Kolory opisów, osi i tła wykresu");
    wxWindow *cp = colours->GetStaticBox();
    const char *schemes[] = {"Białe na czarnym tle", "Czarne na białym tle", "Wedle uznania:"};
    for (int i = 0; i < 3; i++) {
        auto *radio = new wxRadioButton(cp, 1106 + i, u(schemes[i]), wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { UpdateColourChoosers(); });
        colours->Add(radio, 0, wxALL, 3);
        m_scheme.push_back(radio);
    }
    auto *grid = new wxFlexGridSizer(2, 5, 10);
    grid->Add(new wxStaticText(cp, wxID_ANY, u("Kolor tła:")), 0, wxALIGN_CENTER_VERTICAL);
    m_bk = new CColorSelectButton(cp, 1101);
    grid->Add(m_bk);
    grid->Add(new wxStaticText(cp, wxID_ANY, u("Kolor osi i opisów:")), 0, wxALIGN_CENTER_VERTICAL);
    m_fg = new CColorSelectButton(cp, 1102);
    grid->Add(m_fg);
    colours->Add(grid, 0, wxLEFT | wxBOTTOM, 20);
    m_binder.BindRadios(kScheme, m_scheme);
    m_binder.BindColour(kBkColor, m_bk);
    m_binder.BindColour(kFgColor, m_fg);

    auto *ranges = group(1109, "Zakresy osi");
    number_row(ranges, kMargin,
               "Margines dolny i górny wykresu przy automatycznym dobieraniu zakresu osi Y "
               "(wyrażony w procentach rozpiętości dostępnych danych):",
               "%");
    number_row(ranges, kDrawPoint,
               "Nie łącz punktów wykresu, jeśli odstęp czasu między danymi jest dłuższy niż", "min");

    auto *elements = group(1111, "Elementy wykresu");
    const std::pair<int, const char *> checks[] = {{kLegend, "Legenda"},
                                                   {kMinMax, "Minimum, maksimum, średnia"},
                                                   {kGridX, "Siatka na osi X"},
                                                   {kGridY, "Siatka na osi Y"}};
    for (const auto &[field, label] : checks) {
        auto *check = new wxCheckBox(elements->GetStaticBox(), field, u(label));
        elements->Add(check, 0, wxALL, 3);
        m_binder.BindCheck(field, check);
    }

    auto *width = group(1110, "Grubość linii");
    number_row(width, kLineWidth, "Grubość linii wykresu", nullptr);
    page->SetSizer(column);
    return page;
}

wxWindow *CDialogOptions::BuildFormatsPage(wxWindow *book) {
    auto *page = new wxPanel(book);
    auto *column = new wxBoxSizer(wxVERTICAL);
    struct Group {
        int field;
        const char *title;
        const char *label;
        std::vector<const char *> radios;
    };
    const Group groups[] = {
        {kDecimal, "Format liczb", "Separator części dziesiętnej:",
         {"według ustawień systemowych", "kropka", "przecinek"}},
        {kList, "Format listy", "Separator listy:", {"według ustawień systemowych", "średnik", "tabulator"}},
        {kDate, "Format daty", "Format daty:",
         {"według ustawień systemowych - postać krótka", "według ustawień systemowych - postać długa",
          "YYYY.MM.DD"}},
        {kTime, "Format czasu", "Format czasu:", {"według ustawień systemowych", "HH:MM:SS"}},
    };
    for (const Group &g : groups) {
        auto *box = new wxStaticBoxSizer(wxVERTICAL, page, u(g.title));
        m_bold.emplace_back();
        m_bold.back().AttachTo(box->GetStaticBox());
        box->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, u(g.label)), 0, wxALL, 3);
        std::vector<wxRadioButton *> radios;
        for (size_t i = 0; i < g.radios.size(); i++) {
            auto *radio = new wxRadioButton(box->GetStaticBox(), g.field + static_cast<int>(i), u(g.radios[i]),
                                            wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
            box->Add(radio, 0, wxLEFT | wxBOTTOM, 3);
            radios.push_back(radio);
        }
        // A separator of another character selects none of the three.
        wxRadioButton *none = nullptr;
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
    auto *box = new wxStaticBoxSizer(wxVERTICAL, page, u("Średnia temperatura kinetyczna MKT"));
    m_bold.emplace_back();
    m_bold.back().AttachTo(box->GetStaticBox());
    auto *grid = new wxFlexGridSizer(3, 5, 5);
    const std::tuple<int, const char *, const char *> rows[] = {
        {kActivation, "Energia aktywacji (83,144621):", "kJ mol-1"},
        {kGasConstant, "Stała gazowa (8,3144621):", "J mol-1 K-1"}};
    for (const auto &[field, label, unit] : rows) {
        grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, u(label)), 0, wxALIGN_CENTER_VERTICAL);
        auto *edit = new wxTextCtrl(box->GetStaticBox(), field, wxString(), wxDefaultPosition, wxSize(110, -1));
        grid->Add(edit);
        grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, u(unit)), 0, wxALIGN_CENTER_VERTICAL);
        m_binder.BindText(field, edit);
    }
    box->Add(grid, 0, wxALL, 5);
    column->Add(box, 0, wxEXPAND | wxALL, 5);
    page->SetSizer(column);
    return page;
}

void CDialogOptions::UpdateColourChoosers() {
    const bool chosen = m_scheme.size() == 3 && !m_scheme[0]->GetValue() && !m_scheme[1]->GetValue();
    m_bk->Enable(chosen);
    m_fg->Enable(chosen);
}

void CDialogOptions::OnPageChanging(wxBookCtrlEvent &event) {
    const int old = event.GetOldSelection();
    if (old < 0 || m_binder.Exchange(old, this)) return;
    event.Veto();
    // GTK may have switched already: the page comes back.
    CallAfter([this, old] {
        if (GetBookCtrl()->GetSelection() != old) GetBookCtrl()->ChangeSelection(static_cast<size_t>(old));
    });
}

void CDialogOptions::OnOK(wxCommandEvent &) {
    // The page in view first, so that its message comes before another's.
    wxBookCtrlBase *book = GetBookCtrl();
    const int current = book->GetSelection();
    if (!m_binder.Exchange(current, this)) return;
    for (int page = 0; page < static_cast<int>(book->GetPageCount()); page++) {
        if (page == current) continue;
        if (std::optional<FormError> error = m_binder.model().Validate(page)) {
            book->ChangeSelection(page);
            m_binder.Report(*error, this);
            return;
        }
    }
    FinishDialog(*this, wxID_OK);
}

bool RunOptionsDialog(wxWindow *parent, ClientConfig &config, int start_page) {
    OptionsForm form;
    form.Load(config);
    CDialogOptions dialog(parent, form, start_page);
    if (dialog.ShowModal() != wxID_OK) return false;
    form.Store(config);
    config.Save();
    return true;
}
