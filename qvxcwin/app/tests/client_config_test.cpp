#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/cfg_tree.h"
#include "qvxcwin/app/AppGraphEnvironment.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/ClientKeyChecks.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

char comma() { return ','; }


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
    void SetUp() override { ClientConfig::SetSystemSeparatorSource(comma); }
    void TearDown() override { ClientConfig::SetSystemSeparatorSource(nullptr); }
    TempFolder folder;
    ScriptedPrompt prompt;
};

}  // namespace

TEST_F(ClientConfigTest, MissingFileGivesDefaultsSilently) {
    ClientConfig c;
    EXPECT_EQ(0, c.Load(folder.path()));
    expect_defaults(c);
    // The system's separator (here a comma) is in force.
    EXPECT_EQ(',', c.GetDecimalSeparator());
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(ClientConfigTest, SaveWritesEveryOptionAndLoadReadsItBack) {
    ClientConfig c;
    ASSERT_EQ(0, c.Load(folder.path()));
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

    const std::string text = folder.Read("qvxc.cfg");
    // Doubles with ten decimals and a point; integers as plain decimals.
    EXPECT_NE(std::string::npos, text.find("gas_constant 8.5000000000")) << text;
    EXPECT_NE(std::string::npos, text.find("activation_energy 42.0000000000")) << text;
    EXPECT_NE(std::string::npos, text.find("bk-color 1193046")) << text;
    EXPECT_NE(std::string::npos, text.find("dec-separator 46")) << text;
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
    for (const char *bad : {"10", "32", "127", "300", "-1"}) {
        folder.Write("qvxc.cfg", std::string("/options/format\ndec-separator ") + bad + "\n");
        ClientConfig d;
        ASSERT_EQ(0, d.Load(folder.path()));
        EXPECT_EQ(0, d.GetConfiguredDecimalSeparator()) << bad;
        EXPECT_EQ(',', d.GetDecimalSeparator()) << bad;
    }
}

TEST_F(ClientConfigTest, OtherPartsOfTheTreeAreCarriedThrough) {
    folder.Write("qvxc.cfg", "/options/last_dir\ntq205 /home/lab/dane\n/profiles/graph\nx 1\n");
    ClientConfig c;
    ASSERT_EQ(0, c.Load(folder.path()));
    ASSERT_EQ(0, c.Save());
    const std::string text = folder.Read("qvxc.cfg");
    EXPECT_NE(std::string::npos, text.find("tq205 /home/lab/dane"));
    EXPECT_NE(std::string::npos, text.find("/profiles/graph"));
    EXPECT_EQ(7, c.GetIntAt(7, "missing", "profiles", "graph", nullptr));
    EXPECT_EQ(1, c.GetIntAt(7, "x", "profiles", "graph", nullptr));
    EXPECT_STREQ("/home/lab/dane", c.GetStringAt("tq205", "options", "last_dir", nullptr));
}

TEST_F(ClientConfigTest, TreeAccessorsReadLikeTheCRunTime) {
    ClientConfig c;
    cfg_set(c.tree(), "a", "n", "12abc");
    cfg_set(c.tree(), "a", "x", "abc");
    cfg_set(c.tree(), "a", "d", "83.5 kJ");
    EXPECT_EQ(12, c.GetInt("a", "n", 5));
    EXPECT_EQ(0, c.GetInt("a", "x", 5));
    EXPECT_EQ(5, c.GetInt("a", "missing", 5));
    EXPECT_DOUBLE_EQ(83.5, c.GetDouble("a", "d", 1));
    EXPECT_DOUBLE_EQ(1, c.GetDouble("b", "d", 1));
    ASSERT_EQ(0, c.SetDouble("a", "d", 0.1));
    EXPECT_STREQ("0.1000000000", cfg_get(c.tree(), "a", "d"));
}

TEST_F(ClientConfigTest, UnreadableFileEndsTheStartWithMessage5089) {
    folder.Write("qvxc.cfg", std::string("/a\nk v\0tail\n", 12));
    ClientConfig c;
    int rc = c.Load(folder.path());
    EXPECT_EQ(13, rc);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Odczyt pliku konfiguracyjnego nie jest możliwy\r\n\r\nKod błędu: 13\n")));
    EXPECT_TRUE(prompt.shown()[0].style & wxICON_ERROR);
}

TEST_F(ClientConfigTest, UnwritableFileShowsMessage5090AndKeepsTheOptions) {
    ClientConfig c;
    ASSERT_EQ(0, c.Load(folder.path() + "/missing-folder"));
    c.m_lineWidth = 7;
    int rc = c.Save();
    EXPECT_NE(0, rc);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Zapis pliku konfiguracyjnego nie jest możliwy")));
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
    SetFormatOptions(nullptr);
}

TEST_F(ClientConfigTest, TheGraphsReadTheProgramsOptionsAndDateForm) {
    ClientConfig &c = GetClientConfig();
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
    EXPECT_EQ("2024.05.01 06:00:00", o.data.DateTime(t));
    // The locale's form when the options ask for it, as every window shows it.
    c.m_dateFormat = 0;
    TextBuf expected;
    FormatDateTimeBuf(expected, t);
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
        ClientConfig c;
        ASSERT_EQ(0, c.Load(folder.path()));
        // A damaged group is skipped, the good ones read.
        cfg_set(c.tree(), "options/qdm", "key_checks", "0102030405060708,zz,A0B0C0D0E0F00102");
        ClientKeyChecks checks(c);
        EXPECT_EQ((std::vector<Pattern>{{1, 2, 3, 4, 5, 6, 7, 8}, {0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 1, 2}}),
                  checks.Known());
        checks.Remember({1, 2, 3, 4, 5, 6, 7, 8});  // known already
        EXPECT_EQ(2u, checks.Known().size());
        for (uint8_t i = 0; i < 20; i++) checks.Remember({9, 9, 9, 9, 9, 9, 9, i});
        EXPECT_EQ(ClientKeyChecks::kMost, checks.Known().size());
    }
    // Written at once: the oldest went, the newest stayed.
    ClientConfig again;
    ASSERT_EQ(0, again.Load(folder.path()));
    const std::vector<Pattern> known = ClientKeyChecks(again).Known();
    ASSERT_EQ(ClientKeyChecks::kMost, known.size());
    EXPECT_EQ((Pattern{9, 9, 9, 9, 9, 9, 9, 19}), known.back());
    EXPECT_EQ((Pattern{9, 9, 9, 9, 9, 9, 9, 4}), known.front());
}
