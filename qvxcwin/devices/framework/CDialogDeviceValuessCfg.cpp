/*
 * Lets the user tick which value windows of a device are shown, and stores the ticks on OK. The
 * dialog owns the list and the buttons, while WindowSelectionForm sets up the columns, fills the
 * rows, toggles the checks and stores them. The constructor makes the list first, then the form,
 * then fills the list, and each step needs the one before. Store is called from OnOK alone, so
 * Cancel ends the dialog without it.
 */
#include "qvxcwin/devices/framework/CDialogDeviceValuessCfg.h"

#include <new>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "qvxcwin/controls/CReportCtrl.h"
#include "qvxcwin/controls/CReportCtrlEvent.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

CDialogDeviceValuessCfg::CDialogDeviceValuessCfg(CDeviceGeneric *device, cfg_tree_t *config, wxWindow *parent)
    : wxDialog(parent, wxID_ANY, LoadString(k_string_value_windows), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_device(device), m_config(config) {
    auto *top = new wxBoxSizer(wxVERTICAL);
    // The constructor call makes only the object; SetupList creates its window, which must exist
    // before the sizer takes it.
    m_list = new CReportCtrl;
    SetupList();
    top->Add(m_list, 1, wxEXPAND | wxALL, ConvertDialogToPixels(wxSize(7, 0)).x);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_RESTORE_DEFAULTS, LoadString(k_string_restore_defaults)), 0,
                 wxRIGHT, 10);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, Tr("Anuluj")));
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnRestoreDefaults(); }, ID_RESTORE_DEFAULTS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnOK(); }, wxID_OK);
    Bind(qvxEVT_REPORT_NOTIFY, &CDialogDeviceValuessCfg::OnNotify, this, ID_LIST);
    // Called directly as the last step, since FillList needs the form that SetupList made.
    OnInitDialog();
}

CDialogDeviceValuessCfg::~CDialogDeviceValuessCfg() = default;

void CDialogDeviceValuessCfg::SetupList() {
    // The list takes the place of the dialog's 421 x 245 placeholder.
    const wxSize size = ConvertDialogToPixels(wxSize(421, 245));
    // A list that cannot be created ends the constructor with an exception, so the form is never
    // built over a list without a window.
    if (!m_list->Create(this, ID_LIST, kWindowSelectionListStyle | RCS_WS_CHILD | RCS_WS_VISIBLE | RCS_WS_TABSTOP |
                                           RCS_WS_BORDER | RCS_WS_VSCROLL,
                        wxDefaultPosition, size))
        throw std::bad_alloc();
    // The minimum size keeps SetSizerAndFit and later resizing from shrinking the list below its
    // first size.
    m_list->SetMinSize(size);
    m_form = std::make_unique<WindowSelectionForm>(m_device, m_config, *m_list);
    // The width of a vertical scroll bar is taken off, leaving room for it beside the columns.
    m_form->SetupColumns(m_list->GetClientSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_list));
}

bool CDialogDeviceValuessCfg::OnInitDialog() {
    m_form->FillList(false);
    return true;
}

void CDialogDeviceValuessCfg::OnRestoreDefaults() {
    // The old rows go first, then the list is filled with true where opening passes false. Nothing
    // is stored here, so the defaults still need OK.
    m_list->DeleteAllItems();
    m_form->FillList(true);
}

void CDialogDeviceValuessCfg::OnOK() {
    // The checks are stored before the dialog is ended, so they are in place when Run returns
    // true.
    m_form->Store();
    FinishDialog(*this, wxID_OK);
}

void CDialogDeviceValuessCfg::OnNotify(CReportCtrlEvent &event) {
    const ReportNotifyRecord *record = event.GetNotifyRecord();
    // A single click tells Toggle whether it hit the check itself; a double click passes true
    // wherever on the row it landed. Other notifications are skipped on to further handlers.
    if (record != nullptr && event.GetCode() == RCN_LBUTTONDOWN)
        m_form->Toggle(record->item, record->subItem, (record->flags & RCHT_ONCHECK) != 0);
    else if (record != nullptr && event.GetCode() == RCN_LBUTTONDBLCLK)
        m_form->Toggle(record->item, record->subItem, true);
    else
        event.Skip();
    event.SetResult(0);
}

bool CDialogDeviceValuessCfg::Run(CDeviceGeneric *device, cfg_tree_t *config) {
    // Without an application object the dialog is shown with no owner.
    wxWindow *owner = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    CDialogDeviceValuessCfg dialog(device, config, owner);
    return dialog.ShowModal() == wxID_OK;
}
