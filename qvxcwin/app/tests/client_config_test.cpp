/*
 * Checks how the client's options travel between qvxc.cfg, the ClientConfig object and the code
 * that reads them. Most cases write a file into a temporary folder, load it, and look at the
 * fields, the recorded messages and the files left behind. The system's decimal separator is fixed
 * to a comma, so results do not hang on the machine's locale. Some tests also register an object
 * with the text helpers or the graphs; that registration is global and has to be undone before the
 * test ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "common/cfg_tree.h"
#include "qvxcwin/app/AppGraphEnvironment.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/DamagedSettings.h"
#include "qvxcwin/app/ClientKeyChecks.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// Differs from the point used before loading, so a test can tell which of the two is in force.
char comma() { return ','; }


// Shared by the missing and the damaged file, which must end in the same state. A separator of 0
// means that the system's is used, so the configured value is compared here and not the one in
// force.
void expect_defaults(const ClientConfig &c) {
    EXPECT_EQ(0, c.GetConfiguredDecimalSeparator());
    EXPECT_EQ(0, c.m_listSeparator);
    EXPECT_EQ(0, c.m_dateFormat);
    EXPECT_EQ(0, c.m_timeFormat);
    EXPECT_EQ(50, c.m_autoRangeMargin);
    EXPECT_EQ(60, c.m_drawPoint);
    EXPECT_EQ(2, c.m_lineWidth);
    EXPECT_EQ(0, c.m_bkColor);
    EXPECT_EQ(0xFFFFFF, c.m_fgColor);
    EXPECT_EQ(1, c.m_legend);
    EXPECT_EQ(1, c.m_minMax);
    EXPECT_EQ(1, c.m_gridX);
    EXPECT_EQ(1, c.m_gridY);
    EXPECT_DOUBLE_EQ(8.3144621, c.m_mktGasConstant);
    EXPECT_DOUBLE_EQ(83.144621, c.m_mktActivationEnergy);
}

class ClientConfigTest : public ::testing::Test {
protected:
    // The source is static and outlives the fixture, so TearDown takes it back for the tests that
    // follow.
    void SetUp() override { ClientConfig::SetSystemSeparatorSource(comma); }
    void TearDown() override { ClientConfig::SetSystemSeparatorSource(nullptr); }
    TempFolder folder;
    // Records the message boxes, so a test can count them and compare their texts.
    ScriptedPrompt prompt;
};

}  // namespace

TEST_F(ClientConfigTest, MissingFileGivesDefaultsSilently) {
    ClientConfig c;
    // A missing file is an ordinary first start: the result is 0 and no message appears.
    EXPECT_EQ(0, c.Load(folder.path()));
    expect_defaults(c);
    // The system's separator (here a comma) is in force.
    EXPECT_EQ(',', c.GetDecimalSeparator());
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(ClientConfigTest, SaveWritesEveryOptionAndLoadReadsItBack) {
    ClientConfig c;
    ASSERT_EQ(0, c.Load(folder.path()));
    // Nearly every value differs from its default, so an option that was not saved would come back
    // as the default and fail below.
    c.SetDecimalSeparator('.');
    c.m_listSeparator = 2;
    c.m_dateFormat = 2;
    c.m_timeFormat = 1;
    c.m_autoRangeMargin = 1000;
    c.m_drawPoint = 1440;
    c.m_lineWidth = 20;
    c.m_bkColor = 0x123456;
    c.m_fgColor = 0xABCDEF;
    c.m_legend = 0;
    c.m_minMax = 0;
    c.m_gridX = 0;
    c.m_gridY = 1;
    c.m_mktGasConstant = 8.5;
    c.m_mktActivationEnergy = 42;
    ASSERT_EQ(0, c.Save());

    // The text is checked as well as the values read back, because a wrong key or format shared by
    // Save and Load would cancel out in the round trip.
    const std::string text = folder.Read("qvxc.cfg");
    // Doubles with ten decimals and a point; integers as plain decimals.
    EXPECT_NE(std::string::npos, text.find("gas_constant 8.5000000000")) << text;
    EXPECT_NE(std::string::npos, text.find("activation_energy 42.0000000000")) << text;
    // 0x123456 is 1193046 in decimal, and the point is character 46.
    EXPECT_NE(std::string::npos, text.find("bk-color 1193046")) << text;
    EXPECT_NE(std::string::npos, text.find("dec-separator 46")) << text;
    // Pins the order in which the two keys are written, which is not the order of the assignments
    // above.
    EXPECT_LT(text.find("activation_energy"), text.find("gas_constant"));

    ClientConfig back;
    ASSERT_EQ(0, back.Load(folder.path()));
    EXPECT_EQ('.', back.GetDecimalSeparator());
    EXPECT_EQ(2, back.m_listSeparator);
    EXPECT_EQ(2, back.m_dateFormat);
    EXPECT_EQ(1, back.m_timeFormat);
    EXPECT_EQ(1000, back.m_autoRangeMargin);
    EXPECT_EQ(1440, back.m_drawPoint);
    EXPECT_EQ(20, back.m_lineWidth);
    EXPECT_EQ(0x123456, back.m_bkColor);
    EXPECT_EQ(0xABCDEF, back.m_fgColor);
    EXPECT_EQ(0, back.m_legend);
    EXPECT_EQ(1, back.m_gridY);
    EXPECT_DOUBLE_EQ(8.5, back.m_mktGasConstant);
    EXPECT_DOUBLE_EQ(42, back.m_mktActivationEnergy);
}

TEST_F(ClientConfigTest, ABadValueTakesItsOwnDefaultOnly) {
    // Each bad value fails in its own way: line_width 0 is too small, 1001 is one over the 1000
    // that the test above saves, "abc" is no number, 2 is no switch value, and 16777216 is
    // 0x1000000, one more than the largest colour. They are mixed with good values in the same
    // groups, so rejecting a whole group would show.
    folder.Write("qvxc.cfg",
                 "/options/format\ndate-format 2\ndec-separator 44\n"
                 "/options/graph\nline_width 0\nauto-range-margin 1001\ndraw_point abc\nlegend 0\n"
                 "grid-x 2\nbk-color 16777216\n"
                 "/mkt\ngas_constant 100\nactivation_energy 125\n");
    ClientConfig c;
    ASSERT_EQ(0, c.Load(folder.path()));
    EXPECT_EQ(2, c.m_lineWidth);
    EXPECT_EQ(50, c.m_autoRangeMargin);
    EXPECT_EQ(60, c.m_drawPoint);
    EXPECT_EQ(1, c.m_gridX);
    EXPECT_EQ(0, c.m_bkColor);
    EXPECT_DOUBLE_EQ(8.3144621, c.m_mktGasConstant);
    // The good values stay.
    EXPECT_EQ(2, c.m_dateFormat);
    EXPECT_EQ(',', c.GetConfiguredDecimalSeparator());
    EXPECT_EQ(0, c.m_legend);
    EXPECT_DOUBLE_EQ(125, c.m_mktActivationEnergy);
}

TEST_F(ClientConfigTest, AnyVisibleCharacterServesAsTheSeparator) {
    folder.Write("qvxc.cfg", "/options/format\ndec-separator 59\n");
    ClientConfig c;
    ASSERT_EQ(0, c.Load(folder.path()));
    EXPECT_EQ(';', c.GetDecimalSeparator());
    // These lie outside the visible ASCII characters 33 to 126: a line feed, a space, the delete
    // character, a number beyond one byte and a negative one.
    for (const char *bad : {"10", "32", "127", "300", "-1"}) {
        folder.Write("qvxc.cfg", std::string("/options/format\ndec-separator ") + bad + "\n");
        ClientConfig d;
        ASSERT_EQ(0, d.Load(folder.path()));
        // The configured value has to be tested too. Cut to a byte, 300 would be 44, a comma, and
        // the check of the separator in force could not tell it from the system's.
        EXPECT_EQ(0, d.GetConfiguredDecimalSeparator()) << bad;
        EXPECT_EQ(',', d.GetDecimalSeparator()) << bad;
    }
}

TEST_F(ClientConfigTest, OtherPartsOfTheTreeAreCarriedThrough) {
    // Neither group belongs to the options saved as fields, so both survive only if Save writes
    // the whole loaded tree.
    folder.Write("qvxc.cfg", "/options/last_dir\ntq205 /home/lab/dane\n/profiles/graph\nx 1\n");
    ClientConfig c;
    ASSERT_EQ(0, c.Load(folder.path()));
    ASSERT_EQ(0, c.Save());
    const std::string text = folder.Read("qvxc.cfg");
    EXPECT_NE(std::string::npos, text.find("tq205 /home/lab/dane"));
    EXPECT_NE(std::string::npos, text.find("/profiles/graph"));
    // The key comes before its path, and the null pointer ends the list of path parts. The first
    // argument is returned when the key is missing.
    EXPECT_EQ(7, c.GetIntAt(7, "missing", "profiles", "graph", nullptr));
    EXPECT_EQ(1, c.GetIntAt(7, "x", "profiles", "graph", nullptr));
    EXPECT_STREQ("/home/lab/dane", c.GetStringAt("tq205", "options", "last_dir", nullptr));
}

TEST_F(ClientConfigTest, TreeAccessorsReadLikeTheCRunTime) {
    ClientConfig c;
    cfg_set(c.tree(), "a", "n", "12abc");
    cfg_set(c.tree(), "a", "x", "abc");
    cfg_set(c.tree(), "a", "d", "83.5 kJ");
    // Leading digits count and the rest is ignored. Text without digits gives 0 and not the
    // default 5, which is for a missing key.
    EXPECT_EQ(12, c.GetInt("a", "n", 5));
    EXPECT_EQ(0, c.GetInt("a", "x", 5));
    EXPECT_EQ(5, c.GetInt("a", "missing", 5));
    EXPECT_DOUBLE_EQ(83.5, c.GetDouble("a", "d", 1));
    EXPECT_DOUBLE_EQ(1, c.GetDouble("b", "d", 1));
    ASSERT_EQ(0, c.SetDouble("a", "d", 0.1));
    // Ten decimals are written even where the value needs one.
    EXPECT_STREQ("0.1000000000", cfg_get(c.tree(), "a", "d"));
}

// A damaged file does not stop the program: it is kept beside the path
// under another name, the message names both, and the defaults are used.
TEST_F(ClientConfigTest, ADamagedFileIsKeptAsideAndTheDefaultsUsed) {
    // One way to damage the file. An empty bytes string means that the kept file's content is not
    // compared, as for the very large file and the FIFO.
    struct Case {
        const char *what;
        std::function<void(const std::string &path)> make;
        std::string bytes;  // what the kept file holds, when checked
    };
    // The length is given because the text holds a NUL, at which a plain C string would end; the
    // 12 bytes include it and the final line feed.
    const std::string nul("/a\nk v\0tail\n", 12);
    // 1100 digits pass the limit of 1023 on length alone; each character is valid in a number.
    const std::string long_value = "/options/graph\nline_width " + std::string(1100, '7') + "\n";
    const Case cases[] = {
        {"a NUL byte", [&](const std::string &) { folder.Write("qvxc.cfg", nul); }, nul},
        {"a value over 1023 characters", [&](const std::string &) { folder.Write("qvxc.cfg", long_value); },
         long_value},
        {"over 64 MB",
         [](const std::string &path) {
             // The temporary stream closes at the end of this statement, so its text is in the
             // file before truncate extends it to one byte over the limit.
             std::ofstream(path) << "/options/graph\nline_width 7\n";
             ASSERT_EQ(0, truncate(path.c_str(), off_t{CFG_FILE_MAX} + 1));
         },
         ""},
        {"a FIFO", [](const std::string &path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round uses the same path, and so relies on the round before having removed both
        // files.
        const std::string path = folder / "qvxc.cfg";
        c.make(path);
        // The prompt lives as long as the fixture; without this the count of one message would
        // fail from the second round on.
        prompt.Clear();
        ClientConfig config;
        EXPECT_EQ(0, config.Load(folder.path()));
        expect_defaults(config);
        ASSERT_EQ(1u, prompt.Messages().size());
        const wxString text = prompt.Messages()[0];
        EXPECT_TRUE(text.StartsWith(wxString::FromUTF8("Odczyt pliku konfiguracyjnego nie jest możliwy\n\nPlik: ") +
                                    wxString(path)))
            << text;
        EXPECT_NE(wxNOT_FOUND, text.Find(wxString(path + ".damaged;"))) << text;
        EXPECT_NE(wxNOT_FOUND, text.Find(wxString::FromUTF8("ustawieniami domyślnymi"))) << text;
        EXPECT_NE(wxNOT_FOUND, text.Find(wxString::FromUTF8("Kod błędu: "))) << text;
        // The damaged file was moved and not copied, so nothing is left under the original name.
        EXPECT_NE(0, access(path.c_str(), F_OK));
        if (!c.bytes.empty()) {
            EXPECT_EQ(c.bytes, folder.Read("qvxc.cfg.damaged"));
        }
        // The next save writes a new file; the kept one stays.
        config.m_lineWidth = 5;
        ASSERT_EQ(0, config.Save());
        EXPECT_NE(std::string::npos, folder.Read("qvxc.cfg").find("line_width 5"));
        EXPECT_EQ(0, access((path + ".damaged").c_str(), F_OK));
        // A leftover kept file would push the next one to the name with "-2", and a leftover
        // qvxc.cfg would make mkfifo fail.
        ASSERT_EQ(0, unlink((path + ".damaged").c_str()));
        ASSERT_EQ(0, unlink(path.c_str()));
    }
}

TEST_F(ClientConfigTest, AKeptFileIsNeverReplaced) {
    folder.Write("qvxc.cfg.damaged", "first");
    // The length keeps the NUL in the string, and it is the NUL that makes the file count as
    // damaged.
    folder.Write("qvxc.cfg", std::string("a\0b", 3));
    ClientConfig c;
    EXPECT_EQ(0, c.Load(folder.path()));
    EXPECT_EQ("first", folder.Read("qvxc.cfg.damaged"));
    // The name with ".damaged" is taken, so the new file goes to the next free one with its bytes
    // unchanged.
    EXPECT_EQ(std::string("a\0b", 3), folder.Read("qvxc.cfg.damaged-2"));
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_NE(wxNOT_FOUND, prompt.Messages()[0].Find("qvxc.cfg.damaged-2;"));
}

// A file that is there but cannot be read, or kept aside, still ends the
// start: message 5089 with the file's name and the code.
TEST_F(ClientConfigTest, AFileThatCannotBeReadEndsTheStartWithItsName) {
    folder.Write("file", "x");
    ClientConfig c;
    // A plain file stands where the folder should be, so the path cannot be followed. That gives
    // code 3, unlike a missing file, which gives 0.
    int rc = c.Load(folder / "file");
    EXPECT_EQ(3, rc);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Odczyt pliku konfiguracyjnego nie jest możliwy\n\nPlik: ") +
                                                wxString(folder / "file/qvxc.cfg") + wxString::FromUTF8("\r\n\r\nKod błędu: 3\n")))
        << prompt.Messages()[0];
    EXPECT_TRUE(prompt.shown()[0].style & wxICON_ERROR);
}

// The profile is read by the toolkit whole: one too large for a profile
// (a 100 MB line once took 1.6 GB), or no regular file, is kept aside the
// same way before it is read; a sound or missing one is left alone.
TEST_F(ClientConfigTest, AProfileTooLargeIsKeptAsideBeforeItIsRead) {
    const std::string path = folder / "logger.conf";
    // No file yet: there is nothing to keep aside and the start goes on.
    EXPECT_TRUE(PrepareProfile(path));
    folder.Write("logger.conf", "[language]\nlanguage=0\n");
    EXPECT_TRUE(PrepareProfile(path));
    EXPECT_EQ("[language]\nlanguage=0\n", folder.Read("logger.conf"));
    // Exactly the bound is still accepted; the loop below goes one byte further.
    ASSERT_EQ(0, truncate(path.c_str(), off_t{k_profile_max}));
    EXPECT_TRUE(PrepareProfile(path));
    EXPECT_TRUE(prompt.Messages().empty());

    // The large file comes first, written over the one at the bound. Its move leaves the path
    // free, which mkfifo needs in the second round.
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "over the bound");
        prompt.Clear();
        if (fifo) {
            ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
        } else {
            folder.Write("logger.conf", "[Recent File List]\nfile1=");
            ASSERT_EQ(0, truncate(path.c_str(), off_t{k_profile_max} + 1));
        }
        EXPECT_TRUE(PrepareProfile(path));
        EXPECT_NE(0, access(path.c_str(), F_OK));
        struct stat st;
        // lstat looks at the entry without opening it, so the FIFO can be recognised without
        // waiting for a writer.
        ASSERT_EQ(0, lstat((path + ".damaged").c_str(), &st));
        EXPECT_EQ(fifo, S_ISFIFO(st.st_mode));
        ASSERT_EQ(1u, prompt.Messages().size());
        EXPECT_TRUE(prompt.Messages()[0].StartsWith(
            wxString::FromUTF8("Odczyt pliku konfiguracyjnego nie jest możliwy\n\nPlik: ") + wxString(path)))
            << prompt.Messages()[0];
        ASSERT_EQ(0, unlink((path + ".damaged").c_str()));
    }
}

TEST_F(ClientConfigTest, UnwritableFileShowsMessage5090AndKeepsTheOptions) {
    ClientConfig c;
    // Loading from a folder that does not exist counts as a missing file, so the failure first
    // appears in Save.
    ASSERT_EQ(0, c.Load(folder.path() + "/missing-folder"));
    c.m_lineWidth = 7;
    int rc = c.Save();
    EXPECT_NE(0, rc);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Zapis pliku konfiguracyjnego nie jest możliwy")));
    // A failed save leaves the changed value in memory.
    EXPECT_EQ(7, c.m_lineWidth);
}

TEST_F(ClientConfigTest, TheTextHelpersReadTheOptionsInForce) {
    ClientConfig config;
    // Before the options are read: a point and the locale's short date.
    EXPECT_EQ('.', config.DecimalSeparator());
    EXPECT_EQ(0, config.DateFormat());
    folder.Write("qvxc.cfg", "/options/format\ndec-separator 59\ndate-format 2\n");
    ASSERT_EQ(0, config.Load(folder.path()));
    SetFormatOptions(&config);
    EXPECT_EQ(';', GetFormatOptions().DecimalSeparator());
    EXPECT_EQ(2, GetFormatOptions().DateFormat());
    // The system's separator when the options leave it to the system.
    config.SetDecimalSeparator(0);
    EXPECT_EQ(',', GetFormatOptions().DecimalSeparator());
    // The registered object is a local one and must be withdrawn before it goes out of scope.
    SetFormatOptions(nullptr);
}

TEST_F(ClientConfigTest, TheGraphsReadTheProgramsOptionsAndDateForm) {
    ClientConfig &c = GetClientConfig();
    // This is the program's shared object, not a local one, so the three changed fields are saved
    // here and put back at the end.
    const int32_t line_width = c.m_lineWidth, bk_color = c.m_bkColor, date_format = c.m_dateFormat;
    InstallGraphEnvironment();
    SetFormatOptions(&c);
    c.m_lineWidth = 4;
    c.m_bkColor = 0x123456;
    c.m_dateFormat = 2;
    GraphOptions o = GetGraphEnvironment().Options();
    EXPECT_EQ(4, o.line_width);
    EXPECT_EQ(0x123456u, o.bk_colour);
    // 2024-05-01 06:00 in Warsaw.
    const int64_t t = 1714536000;
    // The number is 04:00 UTC, and summer time in Warsaw is two hours ahead.
    EXPECT_EQ("2024.05.01 06:00:00", o.data.DateTime(t));
    // The locale's form when the options ask for it, as every window shows it.
    c.m_dateFormat = 0;
    TextBuf expected;
    FormatDateTimeBuf(expected, t);
    // The options are fetched again after the change, and the expected text comes from the helper
    // the windows use, so no locale's form is written into the test.
    EXPECT_EQ(std::string(expected), GetGraphEnvironment().Options().data.DateTime(t));
    SetGraphEnvironment(nullptr);
    SetFormatOptions(nullptr);
    c.m_lineWidth = line_width;
    c.m_bkColor = bk_color;
    c.m_dateFormat = date_format;
}

TEST_F(ClientConfigTest, OtherProgramsKeyCheckPatternsAreKeptInTheFile) {
    using Pattern = KeyCheckPatterns::Pattern;
    {
        // This block ends the first object's life, so what is checked after it can come only from
        // the file. The test itself does not call Save; Remember has to write.
        ClientConfig c;
        ASSERT_EQ(0, c.Load(folder.path()));
        // A damaged group is skipped, the good ones read.
        cfg_set(c.tree(), "options/qdm", "key_checks", "0102030405060708,zz,A0B0C0D0E0F00102");
        ClientKeyChecks checks(c);
        EXPECT_EQ((std::vector<Pattern>{{1, 2, 3, 4, 5, 6, 7, 8}, {0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 1, 2}}),
                  checks.Known());
        checks.Remember({1, 2, 3, 4, 5, 6, 7, 8});  // known already
        EXPECT_EQ(2u, checks.Known().size());
        // Only the last byte differs, 0 to 19, and so tells the order. With the two read above, 22
        // patterns compete for kMost places.
        for (uint8_t i = 0; i < 20; i++) checks.Remember({9, 9, 9, 9, 9, 9, 9, i});
        EXPECT_EQ(ClientKeyChecks::kMost, checks.Known().size());
    }
    // Written at once: the oldest went, the newest stayed.
    ClientConfig again;
    ASSERT_EQ(0, again.Load(folder.path()));
    const std::vector<Pattern> known = ClientKeyChecks(again).Known();
    ASSERT_EQ(ClientKeyChecks::kMost, known.size());
    EXPECT_EQ((Pattern{9, 9, 9, 9, 9, 9, 9, 19}), known.back());
    // With 19 last and 4 first, 16 patterns are left: the two from the string and those ending in
    // 0 to 3 were dropped.
    EXPECT_EQ((Pattern{9, 9, 9, 9, 9, 9, 9, 4}), known.front());
}
