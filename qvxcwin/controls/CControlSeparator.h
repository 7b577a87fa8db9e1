// A thin separator line of a value panel.
#pragma once

#include "qvxcwin/controls/CControlStaticBase.h"

class CControlSeparator : public CControlStaticBase {
public:
    void SetLineColor(const wxColour &c);
    void Draw(wxGraphicsContext &gc, bool own) override;

private:
    wxColour m_line = panel_colour::k_light_grey;
    wxColour m_background = panel_colour::k_white;
};
