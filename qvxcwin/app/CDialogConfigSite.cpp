#include "qvxcwin/app/CDialogConfigSite.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "qvxcwin/app/CDialogAutoConfig.h"
#include "qvxcwin/app/CDialogConfigDevice.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/res/ProgramStrings.h"

namespace {

int column_width(wxWindow *window, const wxString &sample) {
    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    return dc.GetTextExtent(sample).x * 12 / 10 + 15;
}

}  // namespace

CDialogConfigSite::CDialogConfigSite(wxWindow *parent, CSite *site, cfg_tree_t *tree)
    : wxDialog(parent, wxID_ANY, LoadString(k_string_configure_devices), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pSite(site), m_pTree(tree), m_editor(tree) {
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    auto *left = new wxBoxSizer(wxVERTICAL);
    auto *label = new wxStaticText(this, kListLabel, LoadString(k_string_device_list));
    CWndAttr bold;
    bold.AttachTo(label);
    bold.SetBold(true);
    left->Add(label, 0, wxBOTTOM, 5);
    m_list = new wxListCtrl(this, kList, wxDefaultPosition, wxSize(520, 260),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    left->Add(m_list, 1, wxEXPAND);
    row->Add(left, 1, wxEXPAND | wxALL, 10);
    auto *buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, kAdd, LoadString(k_string_add)), 0, wxEXPAND | wxBOTTOM, 5);
    buttons->Add(new wxButton(this, kEdit, LoadString(k_string_edit)), 0, wxEXPAND | wxBOTTOM, 5);
    buttons->Add(new wxButton(this, kRemove, LoadString(k_string_remove)), 0, wxEXPAND | wxBOTTOM, 15);
    buttons->Add(new wxButton(this, kAutoConfig, LoadString(k_string_auto_config)), 0, wxEXPAND);
    row->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, 10);
    auto *column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);

    const int type_width = column_width(m_list, "TQXXXX");
    const int port_width = column_width(m_list, "RS232: /dev/ttyUSBXX");
    m_list->InsertColumn(0, LoadString(1019), wxLIST_FORMAT_LEFT,
                         std::max(60, m_list->GetClientSize().x - type_width - port_width));
    m_list->InsertColumn(1, LoadString(1020), wxLIST_FORMAT_LEFT, type_width);
    m_list->InsertColumn(2, LoadString(1021), wxLIST_FORMAT_LEFT, port_width);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnAdd(); }, kAdd);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnEdit(); }, kEdit);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnRemove(); }, kRemove);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnAutoConfig(); }, kAutoConfig);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnOK(); }, wxID_OK);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent &) { OnListClick(); });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent &) { OnListClick(); });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent &) { OnEdit(); });
    m_list->Bind(wxEVT_LIST_KEY_DOWN, &CDialogConfigSite::OnListKeyDown, this);
    FillList();
}

void CDialogConfigSite::FillList() {
    FindWindow(kEdit)->Disable();
    FindWindow(kRemove)->Disable();
    m_list->DeleteAllItems();
    m_sections.clear();
    for (const SiteConfigEditor::Row &row : m_editor.Rows()) {
        const long item = m_list->InsertItem(m_list->GetItemCount(), row.name);
        m_list->SetItem(item, 1, row.type);
        m_list->SetItem(item, 2, row.port);
        m_list->SetItemData(item, static_cast<long>(m_sections.size()));
        m_sections.push_back(row.section);
    }
}

std::string CDialogConfigSite::GetSelectedSection() const {
    if (m_list->GetSelectedItemCount() != 1) return std::string();
    const long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0) return std::string();
    const size_t index = static_cast<size_t>(m_list->GetItemData(item));
    return index < m_sections.size() ? m_sections[index] : std::string();
}

void CDialogConfigSite::OnListClick() {
    const bool one = m_list->GetSelectedItemCount() == 1;
    FindWindow(kEdit)->Enable(one);
    FindWindow(kRemove)->Enable(one);
}

void CDialogConfigSite::OnListKeyDown(wxListEvent &event) {
    if (event.GetKeyCode() == WXK_INSERT) OnAdd();
    else if (event.GetKeyCode() == WXK_DELETE) OnRemove();
    else event.Skip();
}

void CDialogConfigSite::OnAdd() {
    DeviceTypeForm form;
    m_editor.PrepareAdd(form);
    CDialogConfigDevice dialog(this, m_pSite, form);
    if (dialog.ShowModal() != wxID_OK) return;
    m_editor.Add(form, GetClock().WallMs() / 1000);
    FillList();
}

void CDialogConfigSite::OnEdit() {
    const std::string section = GetSelectedSection();
    if (section.empty()) return;
    DeviceTypeForm form;
    m_editor.PrepareEdit(section, form);
    CDialogConfigDevice dialog(this, m_pSite, form);
    if (dialog.ShowModal() != wxID_OK) return;
    m_editor.Update(section, form);
    FillList();
}

void CDialogConfigSite::OnRemove() {
    const std::string section = GetSelectedSection();
    if (section.empty()) return;
    const wxString question = wxString::Format(LoadString(5064), m_editor.NameOf(section));
    if (MessageBox(question, wxYES_NO | wxICON_QUESTION, this) != wxID_YES) return;
    m_editor.Remove(section);
    FillList();
}

void CDialogConfigSite::OnAutoConfig() {
    uint8_t count = 0;
    if (!CDialogAutoConfig::Run(this, count)) return;
    if (MessageBox(LoadString(189), wxOK | wxCANCEL | wxICON_WARNING, this) != wxID_OK) return;
    if (m_pSite == nullptr || !m_pSite->IsLocal()) return;
    cfg_tree_t scan;
    cfg_zero(&scan);
    if (cfg_init(&scan) != 0) return;
    if (m_pSite->ScanDevices(&scan, &count, this)) {
        m_editor.ReplaceDevices(&scan);
        FillList();
    }
    cfg_free(&scan);
}

void CDialogConfigSite::OnOK() {
    m_editor.Finish();
    EndModal(wxID_OK);
}
