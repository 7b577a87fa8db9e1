// The read-out of a device's log memory, once for every family: into a
// log-data document, into a new ".qdm" file, and as the live log that
// mirrors the memory for the device window and the report sheet. A model
// gives a LogReadout: its names, its request, and how its answer becomes
// series, lines, episodes and header texts.
//
// A failed or cancelled read-out leaves no document and no file; the live
// log is fetched on the device's request workers, never on the GUI thread
// or under the device lock, and swapped in on the GUI thread once whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/logdata/CLogData.h"

class CDeviceGeneric;
class CDialogConnectionProgress;
class LogDataOpener;
class RequestWorkers;
struct RequestJob;

// How the request of a read-out into a document or a file runs: on the
// calling thread as the model's Part has it, or behind the progress dialog
// (with its Cancel button or without).
enum class ReadoutRun { kDirect, kProgress, kProgressCancellable };

// One read-out of one model, made from a copy of the status record when
// the command starts: it owns its request's input and answer.
class LogReadout {
public:
    virtual ~LogReadout();
    // 0 when the memory holds data to read; else the message refusing it.
    virtual unsigned EmptyMessage() const { return 0; }
    // The log's name in the data set (CP1250).
    virtual std::string DocumentName() const = 0;
    // What to tell the user when the read-out adds nothing to the data set
    // (empty: the general message).
    virtual wxString NothingAddedText() const { return {}; }
    // The default name of the ".qdm" file: ReadoutFileName of the model.
    virtual std::string FileName() const = 0;
    // The request, with its input and answer in this object.
    virtual DeviceRequest Request(bool emergency) = 0;
    // After the request: the series, lines and episodes of the answer.
    virtual void WriteRecords(CLogData &log) = 0;
    virtual void WriteHeader(CLogData &log) = 0;
    virtual ReadoutRun Run(bool emergency) const { return emergency ? ReadoutRun::kProgressCancellable : ReadoutRun::kDirect; }
    // A progress report of the request behind the progress dialog, on the
    // GUI thread: true when the model showed it; false leaves it to the
    // dialog's own handling.
    virtual bool OnProgress(CDialogConnectionProgress &dialog, int32_t value, uint32_t length, const void *data);
    // False for a read-out made from the status record alone: no request
    // is sent, its records come from what the model copied.
    virtual bool NeedsRequest() const { return true; }
};

using ReadoutMaker = std::function<std::unique_ptr<LogReadout>()>;

// "<type>_<serial>_<time>.qdm" with the time in the fixed form, made safe
// for a file name ("QELTRO TQ205" becomes "QELTRO_TQ205").
std::string ReadoutFileName(const char *type, unsigned serial, int64_t time);
// The name of the device's site (CP1250), "" without one.
const char *ReadoutSiteName(CDeviceGeneric &device);

// The request into the log, then records and header: 0, or non-zero when
// the request failed or was cancelled (nothing written; a failure is shown
// when asked, a cancel never).
int ReadLogRecords(CDeviceGeneric &device, LogReadout &readout, CLogData &log, bool emergency, bool show_failure);
// The same on a worker, under the job (whose cancel ends the request);
// nothing is shown.
bool FetchLogRecords(CDeviceGeneric &device, LogReadout &readout, CLogData &log, RequestJob &job);
// "Historia pomiarów" and its emergency form: the log opened as a log-data
// document (an emergency read-out closes the data set's documents first
// and numbers the report's rows). Every failure is shown and leaves the
// data set as it was. The opener is the application's unless one is given.
bool ReadLogToDocument(CDeviceGeneric &device, const ReadoutMaker &make, bool emergency,
                       LogDataOpener *opener = nullptr);
// "Zapis danych do pliku": the save dialog with the default name and the
// last folder, then the header and the read-out into a new file, written
// whole or not at all.
bool SaveLogToFile(CDeviceGeneric &device, const ReadoutMaker &make);
// The read-outs a file holds, chosen once the file is: false when the user
// cancelled (nothing is written). Runs with the device's site held.
using ReadoutParts = std::function<bool(std::vector<std::unique_ptr<LogReadout>> &parts)>;
// The same for a file of several read-outs: the first names the file and
// writes the header; then each part's request and records in order. A
// part that fails or is cancelled leaves no file.
bool SaveLogPartsToFile(CDeviceGeneric &device, const ReadoutMaker &make, const ReadoutParts &parts);

// The live log of a device. Every member is for the GUI thread.
class LiveLog {
public:
    explicit LiveLog(RequestWorkers &workers);
    // Ends the device's workers first: a fetch uses the device.
    ~LiveLog();
    LiveLog(const LiveLog &) = delete;
    LiveLog &operator=(const LiveLog &) = delete;

    CLogDataNoFile &Log() { return *m_log; }
    // The log as it is now, kept alive by whoever holds it (a graph, a
    // report sheet) after a newer one came.
    std::shared_ptr<CLogDataNoFile> Shared() const { return m_log; }
    bool HasData() const { return m_log->IsOpen() && qdb_dir_count(m_log.get()) > 1; }
    // Changes whenever another log takes the place of this one.
    uint64_t Generation() const { return m_generation; }

    // An empty log of the name, now.
    void Reset(const std::string &name);
    // Fetches a new log of the name through the read-out on one of the
    // device's workers, unless a fetch runs (false then).
    bool Start(CDeviceGeneric &device, const std::string &name, std::shared_ptr<LogReadout> readout);
    bool Busy() const { return m_fetch != nullptr; }
    // A finished fetch takes the log's place (a failed one leaves an empty
    // log): true when it did.
    bool TakeFinished();

private:
    struct Fetch;
    RequestWorkers &m_workers;
    std::shared_ptr<CLogDataNoFile> m_log;
    std::shared_ptr<Fetch> m_fetch;
    uint64_t m_generation = 0;
};
