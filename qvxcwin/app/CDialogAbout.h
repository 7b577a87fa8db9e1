// The about box ("O programie"): program name, version, the maker's web and
// mail links, the legal notice, the rights holder and the supported models.
#pragma once

#include <wx/dialog.h>

#include "server/qvx700s.h"

class CHyperLink;

// String 5088 "Wersja %u.%u.%u", then " b%u" with a beta number other
// than 0: "Wersja 2.1.41", "Wersja 2.1.41 b3".
wxString AboutVersionText(const qvxs_version_t &version);

class CDialogAbout : public wxDialog {
public:
    enum Control { kName = 1124, kVersion = 1078, kWeb = 1001, kMail = 1002, kNotice = 1125 };

    explicit CDialogAbout(wxWindow *parent);
    CHyperLink *WebLink() const { return m_web; }
    CHyperLink *MailLink() const { return m_mail; }

private:
    CHyperLink *m_web = nullptr;
    CHyperLink *m_mail = nullptr;
};
