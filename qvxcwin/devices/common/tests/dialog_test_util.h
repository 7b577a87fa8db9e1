// Reaching a dialog's controls in window tests: a control by its number,
// and the event a click on it makes, as the toolkit sends it (not named
// Click: the modal helpers own that name for (window, id), and two inline
// functions of one signature would be one function in a test binary).
#pragma once

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/window.h>

template <typename T>
T *Control(wxWindow *dialog, int id) {
    auto *c = dynamic_cast<T *>(dialog->FindWindow(id));
    EXPECT_NE(nullptr, c) << id;
    return c;
}

inline void SendControlEvent(wxWindow *control, wxEventType type) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

// A check box ticked or cleared as a click on it does it.
inline void ClickCheckBox(wxWindow *dialog, int id, bool on) {
    auto *box = Control<wxCheckBox>(dialog, id);
    box->SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(box);
    click.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(click);
}
