/*
 * Puts one line of text into the view's form before the base class's first update, worded by the
 * same function as CPlaceholderView.
 */
#include "qvxcwin/app/CViewDevicePlaceholder.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "qvxcwin/app/DocTemplates.h"

void CViewDevicePlaceholder::OnInitialUpdate() {
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(m_pForm, wxID_ANY, CPlaceholderView::Text(m_row)), 0, wxALL, 20);
    m_pForm->SetSizer(sizer);
    CViewDeviceData::OnInitialUpdate();
}
