// "Transmisja danych": runs one device request on a worker thread while
// the user sees the device, the operation, a state line and a progress bar.
// Progress, retries and the result reach the window as posted events; the
// worker never touches it. Cancel always answers: it asks the request to
// stop (the next progress report answers 995), and once asked, closing the
// window (its close box or Escape) leaves without waiting: the worker ends
// on its own and its late result is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "qvxcwin/client/qvxc.h"

// The request's input as bytes, marshalled from the caller's record; false
// with the client library's error set.
bool RequestInputBytes(const DeviceRequest &request, std::vector<uint8_t> &input);

class wxButton;
class wxStaticText;
class CDeviceGeneric;
class CTextProgressCtrl;
struct RequestJob;

// What the window shows.
struct ConnectionProgressState {
    wxString operation;
    wxString state;
    wxString bar_text;
    int bar = 0;
    bool red = false;
};

// The texts of the state line: 1278, 1279 and the bar format 1280.
struct ConnectionProgressTexts {
    wxString wait;
    wxString retry;
    wxString retry_format;
    static ConnectionProgressTexts Load();
};

// The base handling of one progress report; false for a value that
// changes nothing.
bool ApplyConnectionProgress(ConnectionProgressState &state, const ConnectionProgressTexts &texts, int32_t value,
                             const uint8_t *data, uint32_t length, int steps_done, int steps_total);

class CDialogConnectionProgress : public wxDialog {
public:
    enum Control {
        kDeviceName = 1034,
        kOperation = 1033,
        kState = 1032,
        kProgress = 1240,
    };
    enum Layout { kDialog = 145, kDialogLogRead = 208 };

    explicit CDialogConnectionProgress(wxWindow *parent);
    CDialogConnectionProgress(int dialog_id, wxWindow *parent);
    ~CDialogConnectionProgress() override;

    // Runs the request against the device: true when it succeeded; false
    // after a failure (shown), a cancel or a closed window (not shown).
    bool RunRequest(CDeviceGeneric *device, DeviceRequest *request, unsigned caption_id, bool cancel_enabled);

    void SetOperation(unsigned text_id, int steps_done, int steps_total);
    // The texts given (null: unchanged); a percent other than -1 and the
    // bar's turns the bar blue, moves it and clears the text over it.
    void SetStatus(const wxString *operation, const wxString *state, const wxString *bar_text, int percent);

    // One progress report, on the GUI thread: 1 when handled; 0 leaves it
    // to the base handling. The families' read-out dialogs override it.
    virtual int OnProgress(int32_t value, uint32_t length, const void *data);

    // What Cancel, Escape and closing the window do.
    void OnCancel();
    bool IsCancelRequested() const { return m_bCancelRequested; }
    const ConnectionProgressState &GetState() const { return m_state; }

    // Milliseconds the worker waits before the request.
    int m_nStartDelay = 0;
    // Fills the input anew when the request is sent (after the delay).
    std::function<void(std::vector<uint8_t> &input)> m_fnInputAtSend;

private:
    void Build(int dialog_id);
    void Start();
    void Deliver(int32_t value, const std::vector<uint8_t> &data);
    void OnRequestDone();
    void ShowState();

    wxStaticText *m_name = nullptr;
    wxStaticText *m_operation = nullptr;
    wxStaticText *m_stateText = nullptr;
    CTextProgressCtrl *m_progress = nullptr;
    wxButton *m_cancel = nullptr;
    ConnectionProgressTexts m_texts;
    ConnectionProgressState m_state;

    CDeviceGeneric *m_pDevice = nullptr;
    unsigned m_nCaptionId = 0;
    bool m_bCancelEnabled = true;
    bool m_bCancelRequested = false;
    int m_nStepsDone = 0;
    int m_nStepsTotal = 1;
    std::shared_ptr<RequestJob> m_job;
};

// The read-out variant: the same texts on a more compact window; every
// report gets the base handling.
class CDialogConnectionProgressLogRead : public CDialogConnectionProgress {
public:
    explicit CDialogConnectionProgressLogRead(wxWindow *parent)
        : CDialogConnectionProgress(kDialogLogRead, parent) {}
    int OnProgress(int32_t, uint32_t, const void *) override { return 0; }
};
