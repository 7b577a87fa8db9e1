// Reaching a dialog's controls in window tests: a control by its number,
// and a click as the toolkit sends it.
#pragma once

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/window.h>

template <typename T>
T *Control(wxWindow *dialog, int id) {
    auto *c = dynamic_cast<T *>(dialog->FindWindow(id));
    EXPECT_NE(nullptr, c) << id;
    return c;
}

inline void Click(wxWindow *control, wxEventType type) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}
