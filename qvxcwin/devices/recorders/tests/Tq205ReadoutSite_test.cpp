// The TQ-205 read-out end to end: the server library loaded in-process as
// the program loads it, the recorder simulated behind the libusb
// simulator, request 5 through the client library into a log, the log
// saved as a ".qdm" file and read back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/records/tq205_records.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/LogDataOpener.h"
#include "qvxcwin/devices/recorders/Tq205LogReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/devices/recorders/tests/tq205_site_helper.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "server/tests/test_util.h"

namespace {

// A new file's protection: none.
class PlainFiles : public LogDataPrompt {
public:
    // Returns false and leaves the string untouched, so a save gets no password from here.
    bool AskPassword(const std::string &, std::string *) override { return false; }
    // Leaves the offered configuration as it came. The count shows whether a save got as far as
    // this question, and answer set to false plays a user who cancels at it.
    bool AskFileConfig(const std::string &, LogDataFileConfig *) override {
        ++asked;
        return answer;
    }
    int asked = 0;
    bool answer = true;
};

// Takes what a read-out hands over as the program's opener would, and
// keeps what it saw.
class RecordingOpener : public LogDataOpener {
public:
    // Copies out what the tests compare before closing the log, because the series is read from
    // the log itself. A source without a log in memory only raises the count. No document is made,
    // and the read-out still has to report success with the null returned here.
    wxDocument *Open(const LogDataSource &source) override {
        ++opened;
        if (source.memory != nullptr) {
            name = source.memory->m_name;
            producer_captions = source.memory->m_captionsFromProducer;
            values = LogValues(*source.memory, "T");
            source.memory->Close();
        }
        return nullptr;
    }
    // False stands for a user who refuses to close an unsaved read-out; an emergency read-out must
    // then stop before reading.
    bool CloseDocuments() override {
        ++closed;
        return !kept;
    }
    int opened = 0;
    int closed = 0;
    bool kept = false;  // the user keeps an unsaved read-out open
    std::string name;
    bool producer_captions = false;
    std::vector<uint32_t> values;
};

// Runs each test on a freshly started site with two devices: device_ answers its requests, while
// those to ghost_ fail. The file questions go to files_, and messages and file dialogs are checked
// through prompt_.
class Tq205ReadoutSite : public ::testing::Test {
protected:
    void SetUp() override {
        site_.Start();
        // A failed ASSERT inside Start only leaves Start, so without this check the set-up would
        // go on with a site that is not ready.
        if (HasFatalFailure()) return;
        device_ = site_.device.get();
        ghost_ = site_.ghost.get();
        GetClientConfig().Load(site_.folder.path());
        SetLogDataPrompt(&files_);
    }
    // Takes the prompt back while files_ still exists, since the program holds only a pointer to
    // it. This runs even when SetUp stopped early.
    void TearDown() override {
        SetLogDataPrompt(nullptr);
        site_.Stop();
    }

    Tq205SimSite site_;
    CDeviceTQ205 *device_ = nullptr;
    CDeviceTQ205 *ghost_ = nullptr;
    // Bound to a member of site_, so site_ has to stay declared above it.
    TempFolder &folder_ = site_.folder;
    ScriptedPrompt prompt_;
    PlainFiles files_;
};

TEST_F(Tq205ReadoutSite, ReadsTheLogIntoSeriesAndEpisodes) {
    CLogDataNoFile log;
    log.OpenNoFile();
    ASSERT_EQ(0, Tq205ReadLogRecords(*device_, log, false));
    // Values are in tenths: 120 is 12.0. The samples are 60 seconds apart, starting at kFirst.
    EXPECT_EQ((std::vector<uint32_t>{120, 90, 80, 110, 115}), LogValues(log, "T"));
    EXPECT_EQ(kFirst, LogRecords(log, "T")[0].time);
    EXPECT_EQ((std::vector<uint32_t>{500, 510, 520, 530, 540}), LogValues(log, "RH"));
    EXPECT_EQ((std::vector<uint32_t>{100, 100, 100, 100, 100}), LogValues(log, "T - alarm dolny"));
    // The lower limit is 100, that is 10.0. Samples 1 and 2 (90 and 80) lie below it, at kFirst +
    // 60 and kFirst + 120, and sample 3 (110) is back above. The episode runs from the first low
    // sample to the last, so it lasts 60 seconds, not 120.
    EXPECT_EQ((std::vector<LogEpisode>{{kFirst + 60, 60, "< 10.0"}}), LogEpisodes(log, "T - alarm dolny"));
    EXPECT_TRUE(LogEpisodes(log, "T - brak danych").empty());
    const auto texts = LogTexts(log);
    EXPECT_EQ("lab - rec", texts.at("domain"));
    EXPECT_EQ("QELTRO TQ205", texts.at("type"));
    EXPECT_EQ("Misja", texts.at("description"));
    EXPECT_EQ(std::to_string(kFirst), texts.at("time_start"));
    EXPECT_EQ("1 min", texts.at("sample_rate"));
    EXPECT_TRUE(prompt_.Messages().empty());
}

TEST_F(Tq205ReadoutSite, SavesTheLogAsAFileThatReadsBackTheSame) {
    CLogDataNoFile memory;
    memory.OpenNoFile();
    // This first read-out is the reference; the save below reads the device again, and the two
    // must agree.
    ASSERT_EQ(0, Tq205ReadLogRecords(*device_, memory, false));

    const std::string path = folder_ / "saved.qdm";
    // The answer is queued beforehand, because the file dialog comes up inside the save call.
    prompt_.AnswerFile(wxString(path));
    ASSERT_TRUE(Tq205SaveLog(*device_));
    ASSERT_EQ(1u, prompt_.shown().size());
    EXPECT_EQ(Tq205DefaultFileName(k_tq205_model, 0x1234, kFirst), std::string(prompt_.shown()[0].file.name.mb_str()));
    EXPECT_EQ("qdm", prompt_.shown()[0].file.default_extension);
    EXPECT_EQ(1, files_.asked);
    // The folder of the chosen file is remembered in the client's options.
    EXPECT_STREQ(folder_.path().c_str(), cfg_get(GetClientConfig().tree(), "options", "last_dir"));

    CLogData file;
    file.Open(path.c_str(), 1, nullptr);
    for (const char *name : {"T", "RH", "T - alarm dolny"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LogDescriptor(memory, name), LogDescriptor(file, name));
        const auto a = LogRecords(memory, name), b = LogRecords(file, name);
        // Stops on a length mismatch, as the loop indexes both lists by the length of the first.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].time, b[i].time);
            EXPECT_EQ(a[i].value, b[i].value);
        }
    }
    EXPECT_EQ(LogEpisodes(memory, "T - alarm dolny"), LogEpisodes(file, "T - alarm dolny"));
    EXPECT_EQ(LogTexts(memory), LogTexts(file));
    file.Close();
}

TEST_F(Tq205ReadoutSite, CancelledSaveLeavesNoFile) {
    const std::string path = folder_ / "cancelled.qdm";
    prompt_.AnswerFile(wxString(path));
    // The path is chosen but the protection question is refused, so the cancel comes after the
    // file dialog and must still leave nothing at that path.
    files_.answer = false;
    EXPECT_FALSE(Tq205SaveLog(*device_));
    struct stat st;
    EXPECT_NE(0, stat(path.c_str(), &st));
}

TEST_F(Tq205ReadoutSite, SaveThatCannotWriteIsShown) {
    // The folder "missing" is never created, so the file cannot be made.
    const std::string path = folder_ / "missing/x.qdm";
    prompt_.AnswerFile(wxString(path));
    EXPECT_FALSE(Tq205SaveLog(*device_));
    ASSERT_EQ(1u, prompt_.Messages().size());
    EXPECT_NE(wxString::npos, prompt_.Messages()[0].find(wxString(path)));
    // The write failure shows up before the user is asked about protection.
    EXPECT_EQ(0, files_.asked);
}

TEST_F(Tq205ReadoutSite, FailedRequestWritesNothingAndShowsTheError) {
    CLogDataNoFile log;
    log.OpenNoFile();
    EXPECT_NE(0, Tq205ReadLogRecords(*ghost_, log, false));
    // Not even the header texts may be in the log after a failed request.
    EXPECT_EQ(0u, qdb_dir_count(&log));
    EXPECT_EQ(1u, prompt_.Messages().size());
}

TEST_F(Tq205ReadoutSite, ReadOutOpensTheWholeLogAsADocument) {
    RecordingOpener opener;
    ASSERT_TRUE(Tq205ReadLogToDocument(*device_, false, &opener));
    EXPECT_EQ(1, opener.opened);
    EXPECT_EQ(0, opener.closed);
    // The serial number 0x1234 appears in decimal, 4660. The Polish letters are single bytes, not
    // UTF-8. The literal is split because a hex escape takes in all hex digits after it: "\xEA"
    // would otherwise swallow the c of "ci".
    EXPECT_EQ("Bezpo\x9C" "redni odczyt z pami\xEA" "ci TQ-205 nr 4660", opener.name);
    EXPECT_TRUE(opener.producer_captions);
    EXPECT_EQ((std::vector<uint32_t>{120, 90, 80, 110, 115}), opener.values);
    EXPECT_TRUE(prompt_.Messages().empty());
}

// The emergency read-out replaces the data set: when the user keeps the
// unsaved one, nothing is read.
TEST_F(Tq205ReadoutSite, EmergencyReadOutStopsWhenTheUnsavedDataAreKept) {
    RecordingOpener opener;
    // Makes CloseDocuments answer false.
    opener.kept = true;
    EXPECT_FALSE(Tq205ReadLogToDocument(*device_, true, &opener));
    EXPECT_EQ(1, opener.closed);
    EXPECT_EQ(0, opener.opened);
    // Keeping the data is the user's own choice, so it is not reported as an error.
    EXPECT_TRUE(prompt_.Messages().empty());
}

TEST_F(Tq205ReadoutSite, FailuresOpenNothingAndAreShown) {
    RecordingOpener opener;
    // Without a link: message 5124 before any request.
    EXPECT_FALSE(Tq205ReadLogToDocument(*ghost_, false, &opener));
    EXPECT_FALSE(Tq205SaveLog(*ghost_));
    EXPECT_EQ(0, opener.opened);
    // One message from each of the two calls, with the same text.
    ASSERT_EQ(2u, prompt_.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("ghost: brak poprawnej komunikacji z urządzeniem"), prompt_.Messages()[0]);
    EXPECT_EQ(prompt_.Messages()[0], prompt_.Messages()[1]);
}

TEST_F(Tq205ReadoutSite, EmbeddedLogFollowsTheLastSample) {
    // The site's refresh starts its fetch on a worker; a later refresh
    // takes it in.
    EXPECT_EQ(0, device_->m_lastSampleTime);
    device_->OnRefresh();
    EXPECT_TRUE(device_->Live().Busy());
    // The poll itself has to call OnRefresh: the worker's result is taken in on this thread, so
    // merely waiting would leave the log busy.
    ASSERT_TRUE(eventually([&] {
        device_->OnRefresh();
        return !device_->Live().Busy();
    }));
    EXPECT_EQ("TQ-205_4660", device_->EmbeddedLog().m_name);
    EXPECT_EQ(5u, LogRecords(device_->EmbeddedLog(), "T").size());
    // Five samples a minute apart: the last is 4 * 60 = 240 seconds after the first.
    EXPECT_EQ(static_cast<int>(kFirst + 240), device_->m_lastSampleTime);
    EXPECT_EQ("QELTRO TQ205", LogTexts(device_->EmbeddedLog()).at("type"));

    // A memory range gone invalid empties it and reads nothing.
    const std::optional<Tq205Status> status = device_->CopyStatus();
    ASSERT_TRUE(status);
    Tq205Record bytes = status->Bytes();
    bytes[280] = 0;
    device_->UpdateEmbeddedLog(Tq205Status(k_tq205_model, bytes));
    EXPECT_EQ(0u, qdb_dir_count(&device_->EmbeddedLog()));

    // A new last sample whose read-out fails leaves the log empty, the
    // time advanced and no message.
    ghost_->UpdateEmbeddedLog(*status);
    EXPECT_EQ(0u, qdb_dir_count(&ghost_->EmbeddedLog()));
    // Checked before the fetch is taken in: the time moves on when the read-out is started,
    // whatever its outcome.
    EXPECT_EQ(static_cast<int>(kFirst + 240), ghost_->m_lastSampleTime);
    ASSERT_TRUE(eventually([&] {
        // The result is ignored because this fetch fails; Busy tells when it is over.
        ghost_->Live().TakeFinished();
        return !ghost_->Live().Busy();
    }));
    EXPECT_EQ(0u, qdb_dir_count(&ghost_->EmbeddedLog()));
    EXPECT_TRUE(prompt_.Messages().empty());
}

}  // namespace
