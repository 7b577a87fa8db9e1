// A view of one result display: the display is made on the first update
// at (20, 20) 180 x 80; the view draws nothing itself and prints a single
// page.
#pragma once

#include <wx/docview.h>

class wxPanel;
class CChildFrame;
class CStaticTextDisplay;

class CViewDisplay : public wxView {
public:
    static constexpr int k_display_id = 0xFFFF;

    bool OnCreate(wxDocument *doc, long flags) override;
    void OnDraw(wxDC *) override {}
    void OnUpdate(wxView *sender, wxObject *hint) override;

    CStaticTextDisplay *GetResultDisplay() const { return m_result; }

private:
    CChildFrame *m_frame = nullptr;
    wxPanel *m_panel = nullptr;
    CStaticTextDisplay *m_result = nullptr;
};
