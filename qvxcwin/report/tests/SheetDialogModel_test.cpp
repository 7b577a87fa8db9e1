/*
 * Exercises loading, saving and deleting report sheets and writing them as PDF through
 * SheetDialogModel, with scripted answers in place of windows. Saved sheets are sections under
 * "sheet" in the environment's tree, while the model keeps a separate working tree: Select fills
 * it from a saved sheet and Save writes it back. An answer has to be queued on the prompt before
 * the call that asks for it. Tests that select a sheet call FillNames first, because a selection
 * is an index into that list.
 */
#include <gtest/gtest.h>

#include "common/time_calendar.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/report/ReportSheet.h"
#include "qvxcwin/report/SheetDialogModel.h"
#include "qvxcwin/report/tests/report_test_util.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// The log-data tests' helpers bring a prompt of their own; these two are
// all this file needs.
uint32_t Local(int y, int mo, int d, int h, int mi, int s = 0) {
    // The cast keeps the value while the time lies between 0 and 4294967295, which holds for the
    // 2024 dates used here.
    return static_cast<uint32_t>(time_make_local(y, mo, d, h, mi, s));
}

std::unique_ptr<CLogDataNoFile> MemoryLog() {
    auto log = std::make_unique<CLogDataNoFile>();
    log->OpenNoFile();
    log->m_name = "test";
    return log;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        qdb_entry_t *cache = nullptr;
        // The literal is split after \xb0 because a hex escape takes every hex digit that follows,
        // and "C" is one.
        log->AppendRecord(&cache, "t", "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7", {Local(2024, 3, 5, 10, 0), 200});
        // Only sheet 100 has a variable, which lets the copy test see that subsections are saved
        // too.
        ASSERT_EQ(0, cfg_parse(env.config.get(),
                               "/sheet/100\nname A\ntitle \"Tytul A\"\n/sheet/100/var/1\nvar_name t\n"
                               "/sheet/200\nname B\ntitle \"Tytul B\"\n"));
    }
    // Reads the environment's tree and not the model's, so it shows what is really saved. Each
    // entry joins the section and its name, as in "100=A"; without saved sheets the result is
    // empty.
    std::vector<std::string> SavedNames() {
        std::vector<std::string> out;
        cfg_iter_t it;
        cfg_node_t *sheets = cfg_node_find(env.config.get(), nullptr, "sheet");
        if (sheets == nullptr || !cfg_node_section_first(env.config.get(), sheets, &it)) return out;
        while (cfg_node_t *n = cfg_section_next_node(env.config.get(), &it))
            out.push_back(std::string(cfg_node_name(n)) + "=" + cfg_node_get_default(n, "name", ""));
        return out;
    }
    static bool Accept() { return true; }

    TempFolder folder;
    // Registers itself as the report environment when constructed. Members are destroyed in
    // reverse order, so the log goes while the environment is still set.
    TestEnvironment env;
    ScriptedPrompt prompt;
    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
};

}  // namespace

TEST_F(DialogTest, OpensWithTheDefaultSheetAndNoSelection) {
    SheetDialogModel m(*log);
    m.FillNames();
    EXPECT_EQ((std::vector<wxString>{"A", "B"}), m.names());
    EXPECT_EQ(-1, m.selection());
    EXPECT_FALSE(m.CanDelete());
    // The working tree already holds the default sheet, though nothing is selected and its name is
    // not in the list.
    EXPECT_STREQ("Raport RORIZI", cfg_node_get(GetSheetNode(m.tree()), "name"));
}

TEST_F(DialogTest, AChangeAfterLoadingProposesTheNameAndYesReplaces) {
    SheetDialogModel m(*log);
    m.FillNames();
    ASSERT_TRUE(m.Select(0));
    EXPECT_STREQ("Tytul A", cfg_node_get(GetSheetNode(m.tree()), "title"));
    EXPECT_TRUE(m.CanDelete());
    // Dropping the selection keeps the name of the loaded sheet, which Save then proposes.
    m.ClearSelection();
    EXPECT_EQ("A", m.remembered());
    cfg_node_set(GetSheetNode(m.tree()), "title", "Nowy");
    wxString proposed;
    // Needed because the name is returned unchanged and "A" is already saved, so Save asks before
    // replacing it.
    prompt.AnswerMessage(wxID_YES);
    ASSERT_TRUE(m.Save(Accept, [&](wxString &name) {
        proposed = name;
        return true;
    }));
    EXPECT_EQ("A", proposed);
    EXPECT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Profil A już istnieje.\nCzy chcesz go zastąpić ?"), prompt.Messages()[0]);
    // The replaced sheet keeps its section.
    EXPECT_EQ((std::vector<std::string>{"100=A", "200=B"}), SavedNames());
    EXPECT_STREQ("Nowy", cfg_get(env.config.get(), "sheet/100", "title"));
    EXPECT_EQ(1, env.saves);
    EXPECT_EQ(0, m.selection());
}

TEST_F(DialogTest, SavingALoadedSheetUnderANewNameKeepsTheLoadedOne) {
    SheetDialogModel m(*log);
    m.FillNames();
    m.Select(0);
    m.ClearSelection();
    cfg_node_set(GetSheetNode(m.tree()), "title", "Kopia");
    // The callback changes the proposed name through its reference. "C" is not saved yet, so no
    // question comes up and no answer is queued.
    ASSERT_TRUE(m.Save(Accept, [](wxString &name) {
        name = "C";
        return true;
    }));
    const std::vector<std::string> saved = SavedNames();
    ASSERT_EQ(3u, saved.size());
    EXPECT_EQ("100=A", saved[0]);
    EXPECT_STREQ("Tytul A", cfg_get(env.config.get(), "sheet/100", "title"));
    // The model picks the new section itself, so the test finds it by name. The result is a path
    // to which "/var/1" can be appended, or empty when there is no such sheet.
    const std::string c = FindSavedSheet(env.config.get(), "C");
    ASSERT_FALSE(c.empty());
    EXPECT_STREQ("Kopia", cfg_get(env.config.get(), c.c_str(), "title"));
    EXPECT_STREQ("t", cfg_get(env.config.get(), (c + "/var/1").c_str(), "var_name"));
    EXPECT_EQ((std::vector<wxString>{"A", "B", "C"}), m.names());
    EXPECT_EQ(2, m.selection());
}

TEST_F(DialogTest, RefusalsAndCancelsSaveNothing) {
    SheetDialogModel m(*log);
    m.FillNames();
    // Three ways to stop a save: the form check refuses, the name question is cancelled, or the
    // user declines to replace "B".
    EXPECT_FALSE(m.Save([] { return false; }, [](wxString &) { return true; }));
    EXPECT_FALSE(m.Save(Accept, [](wxString &) { return false; }));
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(m.Save(Accept, [](wxString &name) {
        name = "B";
        return true;
    }));
    EXPECT_EQ(0, env.saves);
    // A name that is no longer saved leaves an empty working sheet.
    cfg_section_delete(env.config.get(), "sheet/200");
    EXPECT_TRUE(m.Select(1));
    EXPECT_EQ(nullptr, GetSheetNode(m.tree()));
    // Both callbacks agree, but without a sheet in the working tree there is nothing to save.
    EXPECT_FALSE(m.Save(Accept, [](wxString &) { return true; }));
}

TEST_F(DialogTest, DeleteAsksFirst) {
    SheetDialogModel m(*log);
    m.FillNames();
    m.Select(1);
    prompt.AnswerMessage(wxID_NO);
    m.Delete();
    EXPECT_EQ(2u, SavedNames().size());
    prompt.AnswerMessage(wxID_YES);
    m.Delete();
    EXPECT_EQ(wxString::FromUTF8("Czy na pewno chcesz usunąć profil B ?"), prompt.Messages().back());
    EXPECT_EQ((std::vector<std::string>{"100=A"}), SavedNames());
    EXPECT_EQ((std::vector<wxString>{"A"}), m.names());
    EXPECT_FALSE(m.CanDelete());
    // Delete removes the saved copy only; the working tree keeps the sheet that was loaded.
    EXPECT_STREQ("Tytul B", cfg_node_get(GetSheetNode(m.tree()), "title"));
    // The declined attempt did not write the configuration, so the count is 1 after two calls.
    EXPECT_EQ(1, env.saves);
}

TEST_F(DialogTest, PdfIsOpenedOnlyWhenWritten) {
    EXPECT_EQ("LOGGER_24_03_05_07_08_09.pdf", SheetDialogModel::DefaultPdfName(Local(2024, 3, 5, 7, 8, 9)));
    SheetDialogModel m(*log);
    const int64_t now = Local(2024, 3, 5, 7, 8, 9);
    // Cancelled.
    EXPECT_FALSE(m.CreatePdf(Accept, now));
    ASSERT_EQ(1u, prompt.shown().size());
    EXPECT_EQ("LOGGER_24_03_05_07_08_09.pdf", prompt.shown()[0].file.name);
    EXPECT_EQ("pdf", prompt.shown()[0].file.default_extension);

    prompt.AnswerFile(wxString(folder / "r.pdf"));
    EXPECT_TRUE(m.CreatePdf(Accept, now));
    EXPECT_EQ((std::vector<std::string>{folder / "r.pdf"}), env.opened);

    // The folder "no" does not exist, so writing fails. The error is reported and the list of
    // opened files keeps just the earlier one.
    prompt.AnswerFile(wxString(folder / "no/r.pdf"));
    EXPECT_FALSE(m.CreatePdf(Accept, now));
    EXPECT_EQ(1u, env.opened.size());
    ASSERT_EQ(1u, env.errors.size());
    EXPECT_EQ(2u, env.errors[0].first);
}
