#include "qvxcwin/app/CDialogAbout.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/controls/CHyperLink.h"
#include "qvxcwin/controls/CPictureCtrl.h"
#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/res/Pictures.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/res/ProgramStrings.h"

namespace {

// What a link shows: its target without the scheme of a mail link.
wxString shown(const wxString &target) {
    return target.Lower().StartsWith("mailto:") ? target.Mid(7) : target;
}

}  // namespace

wxString AboutVersionText(const qvxs_version_t &v) {
    wxString text = wxString::Format(LoadString(5088), v.major, v.minor, v.build);
    if (v.beta != 0) text << wxString::Format(" b%u", v.beta);
    return text;
}

CDialogAbout::CDialogAbout(wxWindow *parent) : wxDialog(parent, wxID_ANY, LoadString(k_string_about)) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *name = new wxStaticText(this, kName, Tr("Program RORIZI"));
    CWndAttr bold;
    bold.AttachTo(name);
    bold.SetBold(true);
    column->Add(name, 0, wxLEFT | wxRIGHT | wxTOP, 15);
    column->Add(new wxStaticText(this, kVersion, AboutVersionText(*qvxc_version())), 0, wxLEFT | wxRIGHT | wxTOP, 15);

    auto *links = new wxFlexGridSizer(2, 4, 10);
    const wxString web = LoadString(5047), mail = LoadString(5123);
    links->Add(new wxStaticText(this, wxID_ANY, "WWW:"));
    m_web = new CHyperLink(this, kWeb, shown(web));
    m_web->SetUrl(web);
    links->Add(m_web);
    links->Add(new wxStaticText(this, wxID_ANY, "e-mail:"));
    m_mail = new CHyperLink(this, kMail, shown(mail));
    m_mail->SetUrl(mail);
    links->Add(m_mail);
    column->Add(links, 0, wxLEFT | wxRIGHT | wxTOP, 15);

    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 15);
    column->Add(new wxStaticText(this, wxID_ANY, LoadString(103)), 0, wxLEFT | wxRIGHT | wxTOP, 15);
    column->Add(new wxStaticText(this, wxID_ANY,
                                 LoadString(k_string_supported_devices)),
                0, wxLEFT | wxRIGHT | wxTOP, 15);
    auto *notice = new wxStaticText(this, kNotice, LoadString(5122));
    notice->Wrap(440);
    column->Add(notice, 0, wxLEFT | wxRIGHT | wxTOP, 15);
    // Wraps the list too, at the notice's width.
    for (wxSizerItem *item : column->GetChildren())
        if (auto *text = dynamic_cast<wxStaticText *>(item->GetWindow())) text->Wrap(440);
    // The logo at the left of the texts.
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new CPictureCtrl(this, kPictureLogo), 0, wxLEFT | wxTOP, 15);
    row->Add(column, 1);
    auto *outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 1, wxEXPAND);
    outer->Add(new wxButton(this, wxID_OK, Tr("Zamknij")), 0, wxALIGN_RIGHT | wxALL, 15);
    SetSizerAndFit(outer);
    CentreOnParent();
}
