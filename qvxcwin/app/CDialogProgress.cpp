/*
 * Keeps the user interface alive while a long job runs on a thread of its own. Run stores the job
 * and goes modal; the dialog's init event leads to OnShown, which prepares the controls and starts
 * the worker. The worker calls the job, copies the client library's last error into the dialog and
 * posts OnJobEnded, which joins the thread and ends the modal loop, so that Run can return the
 * result. The error fields are written before that post and the thread is joined before Run
 * returns, so its caller reads them without a lock; the cancel flag can change while the job runs
 * and is atomic.
 */
#include "qvxcwin/app/CDialogProgress.h"

#include <cerrno>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/controls/CTextProgressCtrl.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

CDialogProgress::CDialogProgress(wxWindow *parent, const wxString &title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    m_text = new wxStaticText(this, 1783, wxString(), wxDefaultPosition, wxSize(320, -1));
    column->Add(m_text, 0, wxEXPAND | wxALL, 10);
    m_progress = new CTextProgressCtrl(this, 1825, wxDefaultPosition, wxSize(320, 20));
    column->Add(m_progress, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_cancel = new wxButton(this, wxID_CANCEL, Tr("Anuluj"));
    column->Add(m_cancel, 0, wxALIGN_CENTER | wxALL, 10);
    SetSizerAndFit(column);
    // The dialog ends only with its job: Cancel, Escape and closing the
    // window only mark it cancelled; Enter does nothing.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnCancel(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            OnCancel();
        else
            event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &event) {
        if (event.CanVeto()) event.Veto();
        OnCancel();
    });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        OnShown();
    });
}

// Destroying a std::thread that is still joinable ends the program, so a worker not yet joined by
// OnJobEnded is waited for here.
CDialogProgress::~CDialogProgress() {
    if (m_worker.joinable()) m_worker.join();
}

int CDialogProgress::Run(Job job, void *argument, intptr_t context, bool show_cancel) {
    wxWindow *top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    if (dynamic_cast<CMainFrame *>(top) == nullptr) return -1;
    m_job = job;
    m_argument = argument;
    m_context = context;
    m_bShowCancel = show_cancel;
    // Cleared for every run, as a Cancel from an earlier one would otherwise count against the new
    // job.
    m_bCancelled = false;
    const int rc = ShowModal();
    if (rc == wxID_OK || rc == wxID_CANCEL) return m_nResult;
    ShowErrorMessage(static_cast<uint32_t>(errno), 5049);
    return -1;
}

void CDialogProgress::SetCaptionText(unsigned id) {
    m_strCaption = LoadString(id);
    if (m_bShown) m_text->SetLabel(m_strCaption);
}

void CDialogProgress::SetCaption(const wxString &text) {
    // Before the dialog is shown the text waits in m_strCaption for OnShown; afterwards it goes
    // straight to the label and m_strCaption keeps its old value.
    if (m_bShown)
        m_text->SetLabel(text);
    else
        m_strCaption = text;
}

void CDialogProgress::ShowProgress(int position, const wxString *text) {
    if (position == -1 && text == nullptr) {
        m_progress->Hide();
        return;
    }
    m_progress->SetLabel(text != nullptr ? *text : wxString());
    m_progress->SetPos(position == -1 ? 0 : position);
    if (!m_progress->IsShown()) {
        // The bar was hidden when the dialog took its size.
        m_progress->Show();
        Fit();
        Layout();
    }
    m_progress->Refresh();
}

int CDialogProgress::OnProgress(intptr_t, int32_t, uint32_t, const void *) { return 0; }

// Runs on the thread that reports the progress, the job's. The context that comes in is the
// dialog; the handler gets the context given to Run instead.
int CDialogProgress::ProgressThunk(void *context, int32_t value, uint32_t length, const void *data) {
    auto *dialog = static_cast<CDialogProgress *>(context);
    return dialog->OnProgress(dialog->m_context, value, length, data);
}

void CDialogProgress::OnCancel() {
    m_bCancelled = true;
    m_cancel->Disable();
}

void CDialogProgress::OnShown() {
    m_bShown = true;
    m_progress->Hide();
    m_text->SetLabel(m_strCaption);
    m_cancel->Show(m_bShowCancel);
    m_cancel->Enable(m_bShowCancel);
    m_progress->SetRange(0, 100);
    m_progress->SetPos(0);
    const wxColour blue(0, 0, 255);
    m_progress->SetBarColor(blue);
    m_progress->SetTextColor(blue);
    Layout();
    m_worker = std::thread([this] {
        const int result = m_job(m_argument, &CDialogProgress::ProgressThunk, this);
        int code = 0, cause = 0;
        const char *text = nullptr;
        qvxc_get_error(&code, &cause, &text);
        m_nErrorCode = code;
        m_nErrorCause = cause;
        m_strErrorText = FromCp1250(text);
        // The dialog exists until this reaches it: only it ends the dialog.
        CallAfter([this, result] { OnJobEnded(result); });
    });
}

void CDialogProgress::OnJobEnded(int result) {
    if (m_worker.joinable()) m_worker.join();
    m_nResult = result;
    // wxID_OK stands for the end of the job, not for its success: a failed or cancelled job ends
    // this way too, and m_nResult tells them apart.
    EndModal(wxID_OK);
}
