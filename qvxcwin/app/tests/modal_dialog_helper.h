// Window tests that drive modal dialogs: find the one that is up, press
// its buttons.
#pragma once

#include <gtest/gtest.h>

#include <wx/toplevel.h>
#include <wx/window.h>

// The modal dialog of a type that is up now, or nullptr.
template <typename T>
T *ModalDialog() {
    for (wxWindow *w : wxTopLevelWindows)
        if (auto *d = dynamic_cast<T *>(w); d != nullptr && d->IsModal()) return d;
    return nullptr;
}

inline void Click(wxWindow *parent, int id) {
    wxWindow *button = parent->FindWindow(id);
    ASSERT_NE(nullptr, button);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}
