// A group box with a bold caption whose controls keep the normal font. On
// GTK a box's font reaches everything inside it, so the box gives each
// control put into it the font of the window that holds the box.
#pragma once

#include <wx/font.h>
#include <wx/statbox.h>

class wxStaticBoxSizer;

class CGroupBox : public wxStaticBox {
public:
    CGroupBox(wxWindow *parent, const wxString &caption, wxWindowID id = wxID_ANY);
    void AddChild(wxWindowBase *child) override;

private:
    wxFont m_inside;
};

// A sizer over a new CGroupBox.
wxStaticBoxSizer *MakeBoldGroup(wxWindow *parent, const wxString &caption, int orient = wxVERTICAL);
