/*
 * Makes the page's window under the sheet at the first successful CreatePage, converting dialog
 * units to pixels by the sheet's font, then runs OnInitDialog, whose result is ignored.
 */
#include "qvxcwin/controls/CPropertyPage.h"

CPropertyPage::CPropertyPage(unsigned dialog, const wxString &caption) : m_dialog(dialog), m_caption(caption) {}

bool CPropertyPage::CreatePage(wxWindow *sheet) {
    if (GetHandle() != nullptr) return true;
    if (sheet == nullptr) return false;
    const wxSize size = m_units != wxDefaultSize ? sheet->ConvertDialogToPixels(m_units) : wxDefaultSize;
    if (!Create(sheet, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxBORDER_NONE)) return false;
    OnInitDialog();
    return true;
}
