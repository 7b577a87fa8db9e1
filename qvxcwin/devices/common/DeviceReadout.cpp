#include "qvxcwin/devices/common/DeviceReadout.h"

#include <cstdio>
#include <optional>

#include <wx/docview.h>

#include "common/cfg_tree.h"
#include "common/err.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/app/LogDataOpener.h"
#include "qvxcwin/devices/framework/RequestWorkers.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/common/CommonIds.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/logview/CDocLogData.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Runs a command's work on a log: false after a failure, which is shown.
template <typename Work>
bool guarded(Work &&work) {
    bool done = false;
    return GuardLogData([&] { done = work(); }) && done;
}

// The readout of a command after the link check; null (after the message)
// when the memory holds nothing to read.
std::unique_ptr<LogReadout> readout_of(CDeviceGeneric &device, const ReadoutMaker &make, bool need_data) {
    if (!device.CheckCommunication()) return nullptr;
    std::unique_ptr<LogReadout> readout = make();
    if (readout == nullptr) return nullptr;
    if (need_data) {
        if (const unsigned message = readout->EmptyMessage()) {
            MessageBox(LoadString(message), wxOK | wxICON_ERROR);
            return nullptr;
        }
    }
    return readout;
}

// The read-out's progress dialog: the model sees each report first.
class ReadoutProgress : public CDialogConnectionProgressLogRead {
public:
    explicit ReadoutProgress(LogReadout &readout) : CDialogConnectionProgressLogRead(nullptr), m_readout(readout) {}
    int OnProgress(int32_t value, uint32_t length, const void *data) override {
        return m_readout.OnProgress(*this, value, length, data) ? 1 : 0;
    }

private:
    LogReadout &m_readout;
};

}  // namespace

LogReadout::~LogReadout() = default;

bool LogReadout::OnProgress(CDialogConnectionProgress &, int32_t, uint32_t, const void *) { return false; }

std::string ReadoutFileName(const char *type, unsigned serial, int64_t time) {
    char name[256];
    snprintf(name, sizeof name, "%s_%u_%s.qdm", type, serial, qdm_format_time(time).c_str());
    return SafeFileName(name);
}

const char *ReadoutSiteName(CDeviceGeneric &device) {
    const qvxc_device_t *context = device.GetContext();
    const qvxc_site_t *site = context != nullptr ? context->site : nullptr;
    return site != nullptr && site->site_name != nullptr ? site->site_name : "";
}

int ReadLogRecords(CDeviceGeneric &device, LogReadout &readout, CLogData &log, bool emergency, bool show_failure) {
    if (!readout.NeedsRequest()) {
        readout.WriteRecords(log);
        readout.WriteHeader(log);
        return 0;
    }
    DeviceRequest request = readout.Request(emergency);
    const ReadoutRun run = readout.Run(emergency);
    if (run == ReadoutRun::kDirect) {
        if (!device.Execute(&request)) {
            if (show_failure) ShowClientError();
            return 1;
        }
    } else {
        // Shows its own failures; a cancel shows nothing.
        ReadoutProgress dialog(readout);
        if (!dialog.RunRequest(&device, &request, kDeviceReadingLog, run == ReadoutRun::kProgressCancellable)) return 1;
    }
    readout.WriteRecords(log);
    readout.WriteHeader(log);
    return 0;
}

bool FetchLogRecords(CDeviceGeneric &device, LogReadout &readout, CLogData &log, RequestJob &job) {
    if (readout.NeedsRequest()) {
        DeviceRequest request = readout.Request(false);
        request.progress = &RequestJob::Progress;
        request.progress_context = &job;
        if (!device.Execute(&request) || job.cancel) return false;
    }
    readout.WriteRecords(log);
    readout.WriteHeader(log);
    return true;
}

bool ReadLogToDocument(CDeviceGeneric &device, const ReadoutMaker &make, bool emergency, LogDataOpener *opener) {
    if (opener == nullptr) opener = ProgramLogDataOpener();
    // A previous read-out that was never saved is saved or let go first;
    // kept, it stays and nothing is read.
    if (emergency && opener != nullptr && !opener->CloseDocuments()) return false;
    std::unique_ptr<LogReadout> readout = readout_of(device, make, !emergency);
    if (readout == nullptr) return false;
    // The log reaches the data set only once it is whole, so a failure
    // leaves the data set as it was.
    auto log = std::make_unique<CLogDataNoFile>();
    const bool read = guarded([&] {
        log->OpenNoFile();
        log->m_name = readout->DocumentName();
        log->m_captionsFromProducer = true;
        return ReadLogRecords(device, *readout, *log, emergency, true) == 0;
    });
    if (!read) return false;
    const LogDataSource source{wxString(), log.get(), readout->NothingAddedText()};
    wxDocument *document = opener != nullptr ? opener->Open(source) : nullptr;
    if (emergency)
        if (auto *doc = dynamic_cast<CDocLogData *>(document)) doc->m_reportRowNumbers = 1;
    return true;
}

bool SaveLogToFile(CDeviceGeneric &device, const ReadoutMaker &make) {
    return SaveLogPartsToFile(device, make, nullptr);
}

bool SaveLogPartsToFile(CDeviceGeneric &device, const ReadoutMaker &make, const ReadoutParts &choose) {
    std::unique_ptr<LogReadout> readout = readout_of(device, make, true);
    if (readout == nullptr) return false;
    ClientConfig &config = GetClientConfig();
    FileRequest request;
    request.name = wxString(readout->FileName());
    request.filter = LoadString(kDeviceLogFileFilter);
    request.default_extension = "qdm";
    request.must_exist = false;
    if (const char *folder = cfg_get(config.tree(), "options", "last_dir")) request.folder = wxString(folder, wxConvFile);
    wxString chosen;
    const bool picked = device.RunWithSite([&] { return GetPrompt().SaveFile(request, nullptr, chosen); });
    if (!picked) return false;
    const std::string path(chosen.mb_str(wxConvFile));
    cfg_set(config.tree(), "options", "last_dir", FolderOf(path).c_str());
    config.Save();

    std::vector<std::unique_ptr<LogReadout>> parts;
    if (choose) {
        const bool chosen_parts = device.RunWithSite([&] { return choose(parts); });
        if (!chosen_parts) return false;
    }
    LogDataMessage failure;
    bool request_failed = false;
    const SaveResult result = SaveLogFile(path, GetLogDataPrompt(), [&](CLogData &file) {
        readout->WriteHeader(file);
        // Without a choice the file is the read-out itself.
        std::vector<LogReadout *> order;
        if (!choose) order.push_back(readout.get());
        for (const auto &part : parts) order.push_back(part.get());
        for (LogReadout *part : order) {
            if (ReadLogRecords(device, *part, file, false, true) != 0) {
                // Shown already; the half-made file is dropped.
                request_failed = true;
                throw CLogDataException(ERR_OPERATION_ABORTED, path);
            }
        }
    }, &failure);
    if (result == SaveResult::kFailed && !request_failed) ShowLogDataMessage(failure);
    return result == SaveResult::kSaved;
}

// What a worker fills and the GUI thread takes.
struct LiveLog::Fetch {
    std::unique_ptr<CLogDataNoFile> log = std::make_unique<CLogDataNoFile>();
    std::atomic<bool> done{false};
    bool ok = false;  // written before done
};

LiveLog::LiveLog(RequestWorkers &workers) : m_workers(workers), m_log(std::make_shared<CLogDataNoFile>()) {}

LiveLog::~LiveLog() {
    m_workers.CancelAll();
    m_workers.JoinAll();
}

void LiveLog::Reset(const std::string &name) {
    auto log = std::make_shared<CLogDataNoFile>();
    try {
        log->OpenNoFile();
    } catch (const CLogDataException &) {
        // An empty log that cannot open stays closed: nothing to show.
    }
    log->m_name = name;
    log->m_captionsFromProducer = false;
    m_log = std::move(log);
    m_generation++;
}

bool LiveLog::Start(CDeviceGeneric &device, const std::string &name, std::shared_ptr<LogReadout> readout) {
    if (m_fetch != nullptr) return false;
    auto fetch = std::make_shared<Fetch>();
    fetch->log->m_name = name;
    fetch->log->m_captionsFromProducer = false;
    auto job = std::make_shared<RequestJob>();
    // The worker holds the fetch, not this object: a log that goes while it
    // runs leaves its result to nobody.
    job->on_done = [fetch] {
        fetch->done = true;
        CSiteList::PostRefresh();
    };
    // The device outlives its workers (this object ends them first).
    m_workers.Start(job, [fetch, &device, readout = std::move(readout)](RequestJob &running) {
        try {
            fetch->log->OpenNoFile();
            fetch->ok = FetchLogRecords(device, *readout, *fetch->log, running);
        } catch (const std::exception &) {
            // A half-built log would mislead the pages.
            fetch->ok = false;
        }
        return fetch->ok;
    });
    m_fetch = std::move(fetch);
    return true;
}

bool LiveLog::TakeFinished() {
    if (m_fetch == nullptr || !m_fetch->done) return false;
    const std::shared_ptr<Fetch> fetch = std::move(m_fetch);
    const std::string name = fetch->log->m_name;
    if (!fetch->ok) {
        Reset(name);
        return true;
    }
    try {
        fetch->log->ReadHeader(CurrentLogDataOptions());
    } catch (const CLogDataException &) {
        Reset(name);
        return true;
    }
    m_log = std::shared_ptr<CLogDataNoFile>(std::move(fetch->log));
    m_generation++;
    return true;
}
