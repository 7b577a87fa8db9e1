// The modal wait dialog: runs one job on a worker thread while it shows a
// message, an optional progress bar and a Cancel button, and ends when the
// job ends. Cancel only marks the dialog cancelled; a subclass's progress
// handler turns that into a cancel code for the job.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include <wx/dialog.h>

#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/client/qvxc.h"

class wxButton;
class wxStaticText;
class CTextProgressCtrl;

class CDialogProgress : public wxDialog {
public:
    // The job: its argument, the progress callback to hand on (with the
    // dialog as its context) and the dialog. Its result is Run's.
    using Job = int (*)(void *argument, qvxc_progress_fn_t progress, void *dialog);

    explicit CDialogProgress(wxWindow *parent, const wxString &title = LoadString(k_string_please_wait));
    ~CDialogProgress() override;

    // The job's result; -1 when the program has no main window to show the
    // dialog over.
    int Run(Job job, void *argument, intptr_t context, bool show_cancel);
    void SetCaptionText(unsigned id);
    void SetCaption(const wxString &text);
    // Position -1 without a text hides the bar; otherwise the bar shows the
    // text (or none) at the position (0 for -1).
    void ShowProgress(int position, const wxString *text);

    // On the worker thread: what a progress report does; its result goes
    // back to the job (a cancel code stops a request). The base does
    // nothing and returns 0.
    virtual int OnProgress(intptr_t context, int32_t value, uint32_t length, const void *data);
    static int ProgressThunk(void *context, int32_t value, uint32_t length, const void *data);

    bool IsCancelled() const { return m_bCancelled; }
    // What Cancel, Escape and closing the window do.
    void OnCancel();

    int m_nResult = 0;
    // The client library's last error of the worker after the job.
    int m_nErrorCode = 0;
    int m_nErrorCause = 0;
    wxString m_strErrorText;

protected:
    wxStaticText *m_text = nullptr;
    CTextProgressCtrl *m_progress = nullptr;
    wxButton *m_cancel = nullptr;
    std::atomic<bool> m_bCancelled{false};
    bool m_bShowCancel = true;
    bool m_bShown = false;
    wxString m_strCaption;

private:
    void OnShown();
    void OnJobEnded(int result);

    Job m_job = nullptr;
    void *m_argument = nullptr;
    intptr_t m_context = 0;
    std::thread m_worker;
};
