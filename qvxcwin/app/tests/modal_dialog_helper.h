// Window tests that drive modal dialogs: find the one that is up, press
// its buttons.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "qvxcwin/testing/WindowTest.h"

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

// Waits for what the server's threads bring about.
inline constexpr int k_wait_ms = 60000;

// Runs act on the modal dialog of type T once it is up and ready says so;
// gives up after the wait.
template <typename T>
void WhenModal(std::function<void(T *)> act, std::function<bool(T *)> ready = nullptr,
               std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() +
                                                             std::chrono::milliseconds(k_wait_ms)) {
    wxTheApp->CallAfter([act, ready, until] {
        T *dialog = ModalDialog<T>();
        if (dialog != nullptr && (!ready || ready(dialog))) return act(dialog);
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "no such dialog came";
            if (dialog != nullptr) dialog->EndModal(wxID_CANCEL);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        WhenModal<T>(act, ready, until);
    });
}

// Acts on each dialog of a type as it is shown; unlike polling for it, this
// leaves the progress dialogs before it free to end.
template <typename T>
class WhenShown : public wxModalDialogHook {
public:
    explicit WhenShown(std::function<void(T *)> act) : m_act(std::move(act)) { Register(); }
    ~WhenShown() override { Unregister(); }
    int Enter(wxDialog *dialog) override {
        if (auto *d = dynamic_cast<T *>(dialog)) {
            ++shown;
            wxTheApp->CallAfter([this, d] { m_act(d); });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog *) override {}
    int shown = 0;

private:
    std::function<void(T *)> m_act;
};

inline bool PumpUntil(const std::function<bool()> &done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(k_wait_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
