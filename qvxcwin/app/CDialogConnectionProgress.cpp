#include "qvxcwin/app/CDialogConnectionProgress.h"

#include <cstring>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/bbuf.h"
#include "common/err.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/devices/framework/RequestWorkers.h"
#include "qvxcwin/controls/CTextProgressCtrl.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

const wxColour k_blue(0, 0, 255);
const wxColour k_red(255, 0, 0);

}  // namespace

// The job takes its own copy, marshalled here on the GUI thread.
bool RequestInputBytes(const DeviceRequest &request, std::vector<uint8_t> &input) {
    input.clear();
    if (request.request_size == 0 || request.request == nullptr) return true;
    if (request.marshal_request == nullptr) {
        const auto *bytes = static_cast<const uint8_t *>(request.request);
        input.assign(bytes, bytes + request.request_size);
        return true;
    }
    bbuf_t stream;
    bbuf_zero(&stream);
    const int size = request.marshal_request(&stream, MARSHAL_SIZE, request.request);
    int rc = size < 0 ? ERR_INVALID_DATA : bbuf_alloc(&stream, static_cast<uint32_t>(size));
    if (rc == 0) rc = request.marshal_request(&stream, MARSHAL_WRITE, request.request);
    if (rc == 0) input.assign(stream.start, stream.start + stream.length);
    bbuf_free(&stream);
    if (rc != 0) qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr);
    return rc == 0;
}

namespace {

// The answer into the caller's record or buffer, or lent from the device
// when the caller gave none; false with the client library's error set.
bool give_answer(CDeviceGeneric *device, DeviceRequest &request, const std::vector<uint8_t> &answer) {
    if (request.answer_size == 0 || request.answer == nullptr) {
        device->LastAnswer() = answer;
        request.answer_size = static_cast<uint32_t>(answer.size());
        request.answer = device->LastAnswer().empty() ? nullptr : device->LastAnswer().data();
        return true;
    }
    if (request.unmarshal_answer == nullptr) {
        // Never past the received bytes; the rest of the buffer is zeroed.
        const size_t n = std::min<size_t>(request.answer_size, answer.size());
        if (n > 0) memcpy(request.answer, answer.data(), n);
        if (n < request.answer_size) memset(static_cast<uint8_t *>(request.answer) + n, 0, request.answer_size - n);
        return true;
    }
    bbuf_t stream;
    bbuf_zero(&stream);
    int rc = bbuf_set(&stream, answer.data(), static_cast<uint32_t>(answer.size()));
    if (rc == 0) {
        bbuf_rewind(&stream);
        rc = request.unmarshal_answer(&stream, MARSHAL_READ, request.answer);
    }
    bbuf_free(&stream);
    if (rc != 0) qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr);
    return rc == 0;
}

void show_error(int code, int cause, const wxString &text) {
    const wxString message = ClientErrorText(code, cause, text, nullptr);
    if (!message.empty()) MessageBox(message, wxOK | wxICON_ERROR);
}

void show_last_error() {
    int code = 0, cause = 0;
    const char *text = nullptr;
    qvxc_get_error(&code, &cause, &text);
    show_error(code, cause, FromCp1250(text));
}

}  // namespace

ConnectionProgressTexts ConnectionProgressTexts::Load() { return {LoadString(1278), LoadString(1279), LoadString(1280)}; }

bool ApplyConnectionProgress(ConnectionProgressState &state, const ConnectionProgressTexts &texts, int32_t value,
                             const uint8_t *data, uint32_t length, int steps_done, int steps_total) {
    if (value < 0) {
        const unsigned percent = static_cast<unsigned>(-static_cast<int64_t>(value));
        state.state = texts.retry;
        state.red = true;
        state.bar_text = wxString::Format(texts.retry_format, percent);
        state.bar = static_cast<int>(percent);
        return true;
    }
    if (value <= 100) {
        state.state = texts.wait;
        state.red = false;
        state.bar_text.clear();
        state.bar = value;
        return true;
    }
    if (value == 1000 || value == 1001) return true;
    if (value == 1002) {
        state.red = false;
        state.bar_text.clear();
        if (steps_total > 0) state.bar = static_cast<int>(static_cast<int64_t>(steps_done) * 100 / steps_total);
        return true;
    }
    if (value == 1005) {
        // A signed percent, then a text ended by NUL within the record.
        if (data == nullptr || length == 0) return true;
        const size_t text_length = strnlen(reinterpret_cast<const char *>(data) + 1, length - 1);
        const std::string text(reinterpret_cast<const char *>(data) + 1, text_length);
        if (!text.empty()) state.state = FromCp1250(text);
        state.red = false;
        state.bar_text.clear();
        state.bar = static_cast<int8_t>(data[0]);
        return true;
    }
    return false;
}

CDialogConnectionProgress::CDialogConnectionProgress(wxWindow *parent)
    : CDialogConnectionProgress(kDialog, parent) {}

CDialogConnectionProgress::CDialogConnectionProgress(int dialog_id, wxWindow *parent)
    : wxDialog(parent, wxID_ANY, Tr("Transmisja danych"), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX) {
    Build(dialog_id);
}

CDialogConnectionProgress::~CDialogConnectionProgress() {
    // Nothing waits for the worker any more.
    if (m_job) m_job->waiter = nullptr;
}

void CDialogConnectionProgress::Build(int dialog_id) {
    const bool compact = dialog_id == kDialogLogRead;
    auto *column = new wxBoxSizer(wxVERTICAL);
    const int gap = compact ? 2 : 8;
    m_name = new wxStaticText(this, kDeviceName, wxString(), wxDefaultPosition, wxSize(340, -1));
    m_name->SetFont(m_name->GetFont().Bold());
    column->Add(m_name, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, compact ? 4 : 10);
    m_operation = new wxStaticText(this, kOperation, wxString());
    column->Add(m_operation, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
    m_stateText = new wxStaticText(this, kState, Tr("Czekaj ..."));
    column->Add(m_stateText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
    m_progress = new CTextProgressCtrl(this, kProgress, wxDefaultPosition, wxSize(340, 20));
    column->Add(m_progress, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    m_cancel = new wxButton(this, wxID_CANCEL, Tr("Anuluj"));
    column->Add(m_cancel, 0, wxALIGN_CENTER | wxALL, 10);
    SetSizerAndFit(column);
    m_texts = ConnectionProgressTexts::Load();

    // Enter never closes the dialog; Cancel, Escape and the close box go
    // to OnCancel.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnCancel(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
        if (event.GetKeyCode() == WXK_ESCAPE) OnCancel();
        else event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &event) {
        if (event.CanVeto()) event.Veto();
        OnCancel();
    });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        Start();
    });
}

bool CDialogConnectionProgress::RunRequest(CDeviceGeneric *device, DeviceRequest *request, unsigned caption_id,
                                           bool cancel_enabled) {
    m_pDevice = device;
    m_nCaptionId = caption_id;
    m_bCancelEnabled = cancel_enabled;
    m_bCancelRequested = false;
    m_nStepsTotal = 1;
    m_nStepsDone = 0;

    m_job = std::make_shared<RequestJob>();
    if (!RequestInputBytes(*request, m_job->input)) {
        show_last_error();
        return false;
    }
    m_job->request.code = request->code;
    m_job->request.request_size = static_cast<uint32_t>(m_job->input.size());
    m_job->request.request = m_job->input.empty() ? nullptr : m_job->input.data();
    m_job->start_delay_ms = m_nStartDelay > 0 ? static_cast<uint32_t>(m_nStartDelay) : 0;
    m_job->input_at_send = m_fnInputAtSend;
    m_job->waiter = this;
    // The worker only posts; whatever arrives after the window stopped
    // waiting finds no waiter and is dropped.
    std::weak_ptr<RequestJob> weak = m_job;
    m_job->on_progress = [weak](int32_t value, std::vector<uint8_t> data) {
        if (wxTheApp == nullptr) return;
        wxTheApp->CallAfter([weak, value, data = std::move(data)] {
            if (auto job = weak.lock())
                if (job->waiter != nullptr) static_cast<CDialogConnectionProgress *>(job->waiter)->Deliver(value, data);
        });
    };
    m_job->on_done = [weak] {
        if (wxTheApp == nullptr) return;
        wxTheApp->CallAfter([weak] {
            if (auto job = weak.lock())
                if (job->waiter != nullptr) static_cast<CDialogConnectionProgress *>(job->waiter)->OnRequestDone();
        });
    };

    const int ended = ShowModal();
    m_job->waiter = nullptr;
    std::shared_ptr<RequestJob> job = std::move(m_job);
    device->Workers().Reap();
    if (ended != wxID_OK || m_bCancelRequested || !job->ran) return false;
    if (!job->ok) {
        show_error(job->error_code, job->error_cause, FromCp1250(job->error_text));
        return false;
    }
    if (!give_answer(device, *request, job->answer)) {
        show_last_error();
        return false;
    }
    return true;
}

void CDialogConnectionProgress::Start() {
    m_cancel->Enable(m_bCancelEnabled);
    m_name->SetLabel(FromCp1250(m_pDevice->GetName()));
    m_progress->SetRange(0, 100);
    m_progress->SetPos(0);
    m_progress->SetBarColor(k_blue);
    m_progress->SetTextColor(k_blue);
    SetOperation(m_nCaptionId, 1, 1);
    CDeviceGeneric *device = m_pDevice;
    device->Workers().Start(m_job, [device](RequestJob &job) {
        const bool ok = device->Execute(&job.request);
        // The answer lent by the readout context is copied before the
        // context's next request.
        if (ok && job.request.answer != nullptr && job.request.answer_size > 0) {
            const auto *bytes = static_cast<const uint8_t *>(job.request.answer);
            job.answer.assign(bytes, bytes + job.request.answer_size);
        }
        return ok;
    });
}

void CDialogConnectionProgress::SetOperation(unsigned text_id, int steps_done, int steps_total) {
    m_state.operation = LoadString(text_id);
    m_nStepsDone = steps_done;
    m_nStepsTotal = steps_total;
    ShowState();
}

void CDialogConnectionProgress::SetStatus(const wxString *operation, const wxString *state, const wxString *bar_text,
                                          int percent) {
    if (operation != nullptr) m_state.operation = *operation;
    if (state != nullptr) m_state.state = *state;
    if (bar_text != nullptr) m_state.bar_text = *bar_text;
    if (percent != -1 && percent != m_state.bar) {
        m_state.red = false;
        m_state.bar = percent;
        m_state.bar_text.clear();
    }
    ShowState();
}

int CDialogConnectionProgress::OnProgress(int32_t value, uint32_t length, const void *data) {
    if (!ApplyConnectionProgress(m_state, m_texts, value, static_cast<const uint8_t *>(data), length, m_nStepsDone,
                                 m_nStepsTotal))
        return 0;
    ShowState();
    return 1;
}

void CDialogConnectionProgress::Deliver(int32_t value, const std::vector<uint8_t> &data) {
    const void *bytes = data.empty() ? nullptr : data.data();
    const auto length = static_cast<uint32_t>(data.size());
    if (OnProgress(value, length, bytes) == 0) CDialogConnectionProgress::OnProgress(value, length, bytes);
}

void CDialogConnectionProgress::ShowState() {
    m_operation->SetLabel(m_state.operation);
    if (!m_state.state.empty()) m_stateText->SetLabel(m_state.state);
    const wxColour &colour = m_state.red ? k_red : k_blue;
    m_progress->SetBarColor(colour);
    m_progress->SetTextColor(colour);
    m_progress->SetLabel(m_state.bar_text);
    m_progress->SetPos(m_state.bar);
    m_progress->Refresh();
}

void CDialogConnectionProgress::OnCancel() {
    if (!m_bCancelEnabled || !IsModal()) return;
    if (!m_bCancelRequested) {
        m_bCancelRequested = true;
        if (m_job) m_job->cancel = true;
        m_cancel->Disable();
        return;
    }
    // Asked once already: the window goes, the request ends without it.
    EndModal(wxID_ABORT);
}

void CDialogConnectionProgress::OnRequestDone() {
    if (IsModal()) EndModal(wxID_OK);
}
