/*
 * Runs the commands of the log-data document with its dialogs and questions answered by script.
 * SetUp() opens a document without a file name and fills its data set with two record series and
 * two alarm episodes, which each test starts from. An answer is set before the command that asks
 * for it, as the command runs to its end in one call. The outcome is then read from the data set,
 * the document's fields, the requests the dialogs were given, or the exported file opened again.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/cfg_tree.h"
#include "qvxcwin/logview/CDocLogData.h"
#include "qvxcwin/logview/tests/logview_test_util.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Follows links, so a link whose target is gone counts as missing, and so does a path for which
// stat() fails for another reason.
bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The document is deleted in TearDown(), while the scripted prompts, the clock and the client
// options still stand, since members are destroyed only after it. The set pointer is borrowed from
// the document and must not be used once that is gone.
class Document : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(doc->OnOpenDocument(""));
        set = doc->GetLogData();
        ASSERT_NE(nullptr, set);
        AddIdentity(*set, "QELTRO TQ205", "100");
        AddRecords(*set, "t", kX31, {{T(10), 200}, {T(11), 210}, {T(12), 220}, {T(13), 230}});
        // This series starts an hour before "t", so the whole set spans T(9) to T(13) while "t"
        // alone spans T(10) to T(13). Tests that expect T(9) thereby prove that the range comes
        // from all series.
        AddRecords(*set, "2/t", kX31, {{T(9), 100}, {T(12), 110}});
        AddAlarm(*set, "t", T(11), 600, "> 21,0");
        AddAlarm(*set, "t", T(13), 0, "> 23,0");
    }
    void TearDown() override { delete doc; }
    static uint32_t T(int hour) { return Local(2024, 1, 2, hour); }
    // Exports with the range dialog's answer and the file's protection.
    SaveResult Export(int preset, int64_t from, int64_t to, const std::string &name = "out.qdm") {
        // Captures by value because the answer stays in dialogs after Export() has returned, and a
        // later command may call it again.
        dialogs.range = [=](RangeDialogValues &v) {
            v.preset = preset;
            v.from = from;
            v.to = to;
            return true;
        };
        prompt.AnswerFile(wxString(client.folder / name));
        return doc->ExportRange();
    }
    // Both ends belong to the range: from T(11) to T(12), "t" gives two of its four times and
    // "2/t" one of its two. The bounds are compared with qdm_time(), but the stamp itself is
    // returned, so that the list can be set against Times().
    std::vector<uint32_t> Kept(const char *name, int64_t from, int64_t to) {
        std::vector<uint32_t> out;
        for (const qdm_cell_t &c : Records(*set, name))
            if (qdm_time(c.time) >= from && qdm_time(c.time) <= to) out.push_back(c.time);
        return out;
    }
    std::vector<uint32_t> Times(CLogData &log, const char *name) {
        std::vector<uint32_t> out;
        for (const qdm_cell_t &c : Records(log, name)) out.push_back(c.time);
        return out;
    }

    TestClientOptions client;
    ScriptedPrompt prompt;
    ScriptedDialogs dialogs;
    ScriptedLogDataPromptInForce file_prompt;
    // Widened to 64 bits before the multiplication: the seconds of 2024 are about 1.7 thousand
    // million, and a thousand times that does not fit 32 bits. The file name offered for an export
    // carries this time.
    ManualClock clock{int64_t{Local(2024, 1, 2, 10, 20, 30)} * 1000};
    CDocLogData *doc = new CDocLogData;
    CLogData *set = nullptr;
};

TEST_F(Document, TheDataSetIsTheApplicationsUntilTheDocumentGoes) {
    EXPECT_EQ(set, GetAppLogData());
    EXPECT_EQ("Zbi\xf3r danych", set->m_name);
    EXPECT_TRUE(set->m_captionsFromProducer);
    delete doc;
    // Keeps TearDown() from deleting the document a second time; deleting nullptr does nothing.
    doc = nullptr;
    EXPECT_EQ(nullptr, GetAppLogData());
}

TEST_F(Document, TheExportedFileHoldsTheRecordsAndEpisodesOfTheRange) {
    ASSERT_EQ(SaveResult::kSaved, Export(1, T(11), T(12)));
    // The range chooser starts from the data set's first and last record.
    ASSERT_TRUE(dialogs.range_given);
    EXPECT_TRUE(dialogs.range_given->write);
    EXPECT_EQ(T(9), dialogs.range_given->from);
    EXPECT_EQ(T(13), dialogs.range_given->to);
    CLogData file;
    file.Open((client.folder / "out.qdm").c_str(), QDB_OPEN_READ, nullptr);
    // The range thins out records and episodes, not entries: the file has the same entry names as
    // the set, the texts of the device among them.
    EXPECT_EQ(EntryNames(*set), EntryNames(file));
    EXPECT_EQ(Kept("t", T(11), T(12)), Times(file, "t"));
    EXPECT_EQ(Kept("2/t", T(11), T(12)), Times(file, "2/t"));
    // The episode that starts at T(13) lies outside the range, so one of the two is left.
    ASSERT_EQ(1u, Alarms(file, "t").size());
    EXPECT_EQ(T(11), Alarms(file, "t")[0].start);
    EXPECT_EQ("100", Text(file, "sn"));
}

// Saved onto a symbolic link: the new file replaces the one the link names,
// and the link stays.
TEST_F(Document, AnExportOverALinkGoesToItsTarget) {
    ASSERT_EQ(0, mkdir((client.folder / "real").c_str(), 0700));
    client.folder.Write("real/out.qdm", "old");
    // The link's text is relative and is resolved from the folder the link is in, not from the
    // working directory.
    ASSERT_EQ(0, symlink("real/out.qdm", (client.folder / "link.qdm").c_str()));
    ASSERT_EQ(SaveResult::kSaved, Export(0, 0, 0, "link.qdm"));
    struct stat st;
    // lstat() looks at the link itself; stat() would follow it and report the target, so S_ISLNK
    // could not hold.
    ASSERT_EQ(0, lstat((client.folder / "link.qdm").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    CLogData file;
    file.Open((client.folder / "real/out.qdm").c_str(), QDB_OPEN_READ, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{T(10), T(11), T(12), T(13)}), Times(file, "t"));
}

TEST_F(Document, EverythingWithPresetZeroUnderTheOfferedNameInTheLastFolder) {
    cfg_set(GetClientConfig().tree(), "options", "last_dir", "/somewhere");
    // Preset 0 passes over the bounds given with it. If T(11) to T(11) counted, "t" would keep one
    // record instead of four, and one of the two alarm episodes would be missing.
    ASSERT_EQ(SaveResult::kSaved, Export(0, T(11), T(11)));
    const FileRequest &request = prompt.shown().back().file;
    EXPECT_EQ("logger_2024.01.02_10-20-30.qdm", request.name);
    EXPECT_EQ("/somewhere", request.folder);
    EXPECT_EQ("qdm", request.default_extension);
    EXPECT_EQ("Pliki QDM (*.qdm)|*.qdm||", request.filter);
    CLogData file;
    file.Open((client.folder / "out.qdm").c_str(), QDB_OPEN_READ, nullptr);
    EXPECT_EQ(Times(*set, "t"), Times(file, "t"));
    EXPECT_EQ(2u, Alarms(file, "t").size());
    // The chosen folder is remembered and saved at once.
    EXPECT_STREQ(client.folder.path().c_str(), cfg_get(GetClientConfig().tree(), "options", "last_dir"));
    // The setting above is read from memory; this looks into the configuration file, which must
    // hold the folder already.
    EXPECT_NE(std::string::npos, client.folder.Read("qvxc.cfg").find(client.folder.path()));
}

TEST_F(Document, EveryCancelIsReportedAsCancelledAndWritesNothing) {
    // A handler that is nullptr answers its dialog with cancel. The test goes through one cancel
    // each for the range, the file name and the file's protection; after the first, no prompt may
    // have been shown.
    dialogs.range = nullptr;
    EXPECT_EQ(SaveResult::kCancelled, doc->ExportRange());
    EXPECT_TRUE(prompt.shown().empty());
    dialogs.range = [](RangeDialogValues &) { return true; };
    prompt.AnswerFile(std::nullopt);
    EXPECT_EQ(SaveResult::kCancelled, doc->ExportRange());
    file_prompt.confirm_config = false;
    EXPECT_EQ(SaveResult::kCancelled, Export(0, 0, 0));
    EXPECT_FALSE(Exists(client.folder / "out.qdm"));
    // A cancel is the user's own choice and not a failure, so no message may follow it.
    EXPECT_TRUE(prompt.Messages().empty());
}

// A data set holding a read-out that was never saved asks before it goes:
// each answer and what it leaves.
TEST_F(Document, UnsavedDataAskSaveDiscardOrCancel) {
    // Named as the data-set window is.
    const wxString question = wxString::FromUTF8("Czy zapisać zmiany w Pamięć rejestracji (Zbiór danych)?");
    // Data that exist in a file ask nothing.
    EXPECT_TRUE(doc->OnSaveModified());
    EXPECT_TRUE(prompt.shown().empty());
    const struct {
        int answer;
        bool save_cancelled;  // the save's range dialog is cancelled
        bool may_close, still_modified, file_written;
    } cases[] = {
        {wxID_CANCEL, false, false, true, false},
        {wxID_NO, false, true, false, false},
        {wxID_YES, true, false, true, false},
        {wxID_YES, false, true, false, true},
    };
    // Two ways let the document go: "No", which drops the changes without writing, and a save that
    // was carried out. A save cancelled on the way counts as a cancel of the closing: the data
    // stay modified and no file appears.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << (c.save_cancelled ? " cancelled" : ""));
        prompt.Clear();
        // Taken away so that file_written speaks of this row alone. The modified flag is set anew
        // for the same reason, as "No" clears it.
        unlink((client.folder / "out.qdm").c_str());
        doc->Modify(true);
        prompt.AnswerMessage(c.answer);
        if (c.answer == wxID_YES && c.save_cancelled) dialogs.range = nullptr;
        if (c.answer == wxID_YES && !c.save_cancelled) {
            dialogs.range = [](RangeDialogValues &v) {
                v.preset = 0;
                return true;
            };
            prompt.AnswerFile(wxString(client.folder / "out.qdm"));
        }
        EXPECT_EQ(c.may_close, doc->OnSaveModified());
        ASSERT_FALSE(prompt.shown().empty());
        // The question is the first thing shown; the file request of a save comes after it in the
        // same list.
        EXPECT_EQ(question, prompt.shown()[0].text);
        EXPECT_EQ(wxYES_NO | wxCANCEL, prompt.shown()[0].style & (wxYES_NO | wxCANCEL));
        EXPECT_EQ(c.still_modified, doc->IsModified());
        EXPECT_EQ(c.file_written, Exists(client.folder / "out.qdm"));
    }
    // Saving it by the export command also ends the question.
    doc->Modify(true);
    unlink((client.folder / "out.qdm").c_str());
    ASSERT_EQ(SaveResult::kSaved, Export(0, 0, 0));
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(Document, AFailedExportIsShownWithTheFileName) {
    // The folder "missing" is never made, so the file cannot be created there.
    EXPECT_EQ(SaveResult::kFailed, Export(0, 0, 0, "missing/out.qdm"));
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Błąd dostępu do pliku rejestracji danych")));
    EXPECT_TRUE(prompt.Messages()[0].Contains(wxString(client.folder / "missing/out.qdm")));
}

TEST_F(Document, TheReportRequestAndItsCancel) {
    doc->m_seriesNames = {"t"};
    set->m_captions[0] = "T";
    // The request is recorded even when the answer is cancel, so report_given shows what the
    // dialog was offered while the document's own range stays at 0.
    dialogs.report = nullptr;
    doc->ShowReport();
    ASSERT_TRUE(dialogs.report_given);
    EXPECT_TRUE(dialogs.report_given->select_all);
    EXPECT_EQ(T(9), dialogs.report_given->from);
    EXPECT_EQ(T(13), dialogs.report_given->to);
    EXPECT_EQ(std::vector<std::string>{"t"}, dialogs.report_given->series);
    EXPECT_EQ(0, doc->m_timeFrom);
    dialogs.report = [&](ReportDialogValues &v) {
        v.from = T(10);
        v.to = T(11);
        return true;
    };
    doc->ShowReport();
    EXPECT_EQ(T(10), doc->m_timeFrom);
    EXPECT_EQ(T(11), doc->m_timeTo);
    EXPECT_TRUE(doc->m_seriesNames.empty());
}

TEST_F(Document, TheHistogramRequestOfARecordSeries) {
    dialogs.histogram = nullptr;
    doc->ShowHistogram("t", QDM_RECORDS);
    ASSERT_TRUE(dialogs.histogram_given);
    const HistogramDialogValues &v = *dialogs.histogram_given;
    // The literal is in two pieces because C is a hexadecimal digit and would otherwise be read as
    // part of the escape.
    EXPECT_EQ("\xb0" "C", v.unit);
    EXPECT_EQ(1, v.decimals);
    EXPECT_EQ(10, v.step);
    // f830 is 63536, and as a signed 16-bit number 63536 - 65536 = -2000; with one decimal that is
    // -200,0. In the same way 157c is 5500, or 550,0.
    EXPECT_EQ(-2000, v.lower);  // f830
    EXPECT_EQ(5500, v.upper);   // 157c
    // Cancel keeps the entry and kind only.
    EXPECT_EQ("t", doc->m_histogramEntry);
    EXPECT_EQ(0, doc->m_histogramStep);
    // Only the step is changed here; the other values stay as they were offered, which is why the
    // document ends up with 1 decimal.
    dialogs.histogram = [](HistogramDialogValues &h) {
        h.step = 5;
        return true;
    };
    doc->ShowHistogram("t", QDM_RECORDS);
    EXPECT_EQ(5, doc->m_histogramStep);
    EXPECT_EQ(1, doc->m_histogramDecimals);
}

TEST_F(Document, PeriodStatisticsAddSeriesAndUseTheNameListUp) {
    doc->m_seriesNames = {"t"};
    dialogs.calc = nullptr;
    doc->ComputePeriodStatistics();
    // The list of names serves one request and is emptied even on cancel. The next answer
    // therefore names its series itself.
    EXPECT_TRUE(doc->m_seriesNames.empty());
    EXPECT_EQ(nullptr, set->FindEntry(QDM_RECORDS, "t 1h avg"));
    dialogs.calc = [](CalcDialogValues &v) {
        v.request.series = {"t"};
        v.request.average = true;
        return true;
    };
    doc->ComputePeriodStatistics();
    EXPECT_NE(nullptr, set->FindEntry(QDM_RECORDS, "t 1h avg"));
    // The range starts at the first record of the whole set, T(9), although the only series asked
    // for begins at T(10).
    EXPECT_EQ(T(9), doc->m_timeFrom);
}

}  // namespace
