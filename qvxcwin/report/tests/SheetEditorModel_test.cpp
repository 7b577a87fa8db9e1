/*
 * Tests the report sheet editor page by page on a default sheet built from three in-memory series.
 * Pages hold most edits in their own state until Store() writes them to the keys of the shared
 * tree, while replacing series and changing graphs reach the tree at once. Store() returns an
 * error when it refuses and nothing when it accepts, so EXPECT_FALSE on it means success. A key
 * set directly in the tree reaches a page only through its next Load().
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"
#include "qvxcwin/report/ReportSheet.h"
#include "qvxcwin/report/SheetEditorModel.h"
#include "qvxcwin/report/tests/report_test_util.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// Plain char strings would be decoded by the current locale, which could garble the Polish
// letters.
wxString U(const char *utf8) { return wxString::FromUTF8(utf8); }

// The first and last sample times of the data, two hours apart. kNow lies on the next day, so a
// time taken from the clock cannot be mistaken for one taken from the data.
const uint32_t kFirst = Local(2024, 3, 5, 10, 0);
const uint32_t kLast = Local(2024, 3, 5, 12, 0);
const int64_t kNow = Local(2024, 3, 6, 8, 0);

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only "t" reaches kLast, so the end of the data has to come from this series.
        AddRecords(*log, "t", kX31, {{kFirst, 200}, {kLast, 300}});
        AddRecords(*log, "rh", kX31, {{kFirst, 200}});
        AddRecords(*log, "p", kX31, {{kFirst, 200}});
        ASSERT_EQ(0, BuildDefaultSheet(0, *log, tree.get()));
        env.images = folder.path();
        editor.Start(kNow);
        // Reset after Start so that a test counts only its own changes.
        modified = 0;
    }
    cfg_node_t *Sheet() { return GetSheetNode(tree.get()); }
    // "(none)" tells a missing key from one that is stored empty, as footer_notes is after a
    // Store.
    std::string Key(const char *key) {
        const char *v = cfg_node_get(Sheet(), key);
        return v != nullptr ? v : "(none)";
    }
    std::vector<int> GraphPositions() {
        std::vector<int> out;
        for (const SheetGraphRef &g : SheetGraphs(tree.get(), Sheet(), -1)) out.push_back(g.position);
        return out;
    }

    TempFolder folder;
    TestFormatOptions formats;
    TestEnvironment env;
    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
    Tree tree;
    int modified = 0;
    // Has to stay below log, tree and modified: members are constructed in order of declaration,
    // and this one takes the first two and counts into the third.
    SheetEditorModel editor{*log, tree.get(), [this] { modified++; }};
};

}  // namespace

TEST_F(EditorTest, SummaryShowsTheSheet) {
    std::vector<SheetRow> rows = editor.SummaryRows(kNow);
    std::vector<std::string> texts;
    // Flattens a row to one string: a space for each level of depth, the text, then "=" and the
    // value if there is one. A series inside a graph is at depth 2 and becomes "  t".
    for (const SheetRow &r : rows)
        texts.push_back(std::string(r.depth, ' ') + (r.text + (r.value.empty() ? "" : "=" + r.value)).utf8_string());
    // The default sheet asks for a logo that is not in the images folder.
    EXPECT_EQ((std::vector<std::string>{"Zakres czasu=wszystko", "Logo firmy", " Dostępne na raporcie=Tak",
                                     " brak pliku logo - raport będzie bez logo=qeltro_logo.jpg",
                                     "Zmienne z bazy danych", " t", " rh", " p", "Wykresy", " Wykres 1", "  t",
                                     " Wykres 2", "  rh", " Wykres 3", "  p", "Przekroczenia progów alarmowych",
                                     " Dostępne na raporcie=Tak", " Wszystkie okresy wystąpienia alarmów=Nie"}),
              texts);
    // With the picture there, or no logo asked for, no such line.
    folder.Write("qeltro_logo.jpg", "jpeg");
    rows = editor.SummaryRows(kNow);
    EXPECT_EQ(U("Zmienne z bazy danych"), rows[3].text);
    // The picture is removed again, so that below only the disabled logo can be the reason why the
    // line is absent.
    std::remove((folder / "qeltro_logo.jpg").c_str());
    cfg_node_set_int(Sheet(), "logo_enable", 0);
    rows = editor.SummaryRows(kNow);
    EXPECT_EQ(U("Nie"), rows[2].value);
    EXPECT_EQ(U("Zmienne z bazy danych"), rows[3].text);
    cfg_parse(tree.get(), "/sheet/x\nname a\ntime_span 2\nalarms_enable 0\n");
    Tree other;
    ASSERT_EQ(0, cfg_parse(other.get(), "/sheet/1\ntime_span 3\ntime_from 0\n"));
    rows = SheetSummaryRows(other.get(), kNow);
    // Time 0 is shown in local time, so 01:00:00 expects a zone one hour ahead of UTC.
    EXPECT_EQ("Od 1970.01.01 01:00:00 do ...", rows[0].value.utf8_string());
    EXPECT_EQ(U("brak pliku logo - raport będzie bez logo"), rows[3].text);  // none named
    // The empty lists still take a row each under their headings: variables in rows 4 and 5,
    // graphs in rows 6 and 7.
    EXPECT_EQ("brak zmiennych", rows[5].text);
    EXPECT_EQ(U("brak wykresów"), rows[7].text);
}

TEST_F(EditorTest, TimePageFollowsThePreset) {
    SheetTimePage &time = editor.time;
    // Preset 0 covers all data: neither bound can be edited, but both show the limits of the log.
    EXPECT_EQ(0, time.preset());
    EXPECT_FALSE(time.FromEnabled());
    EXPECT_FALSE(time.ToEnabled());
    EXPECT_EQ(kFirst, time.from());
    EXPECT_EQ(kLast, time.to());

    // Preset 2 leaves only the end open to editing. The end comes from its key, the start still
    // from the data.
    cfg_node_set_int(Sheet(), "time_span", 2);
    cfg_node_set_uint(Sheet(), "time_to", kLast - 600);
    time.Load(kNow);
    EXPECT_FALSE(time.FromEnabled());
    EXPECT_TRUE(time.ToEnabled());
    EXPECT_EQ(kFirst, time.from());
    EXPECT_EQ(kLast - 600, time.to());

    // The marker of the first sample loads as its time.
    cfg_node_set_int(Sheet(), "time_span", 1);
    cfg_node_set_uint(Sheet(), "time_from", 0xFFFFFFFFu);
    // The same marker at the other end loads as the time of the last sample.
    cfg_node_set_uint(Sheet(), "time_to", 0xFFFFFFFFu);
    time.Load(kNow);
    EXPECT_EQ(kFirst, time.from());
    EXPECT_EQ(kLast, time.to());
    ASSERT_FALSE(time.Store());
    // Store writes the resolved time, so the marker in the tree gives way to a fixed one. Storing
    // this page does not count as a change.
    EXPECT_EQ(std::to_string(kFirst), Key("time_from"));
    EXPECT_EQ(0, modified);

    time.SelectPreset(4, kNow);
    EXPECT_EQ(1, modified);
    // Preset 4 is the hour before the given time, counted from kNow and not from the last sample.
    EXPECT_EQ(kNow - 3600, time.from());
    EXPECT_EQ(kNow, time.to());
    // 2147483648 is one more than a signed 32-bit value can hold. The setter takes it and Store
    // refuses it, as it does -1 below.
    time.SetTo(int64_t{1} << 31);
    std::optional<FormError> error = time.Store();
    ASSERT_TRUE(error);
    EXPECT_EQ(446u, error->message_id);
    time.SetTo(-1);
    EXPECT_TRUE(time.Store());
    time.SetTo(kNow);
    ASSERT_FALSE(time.Store());
    EXPECT_EQ("4", Key("time_span"));
}

TEST_F(EditorTest, NamesPageRefusesLongTextsInOrder) {
    SheetNamesPage &names = editor.names;
    EXPECT_EQ("Raport danych z programu RORIZI", names.Text(SheetNamesPage::kTitle));
    // 511 characters is the longest text accepted; the 512 used further down is the shortest
    // refused.
    names.Edit(SheetNamesPage::kTitle, wxString(511, 'a'));
    EXPECT_EQ(1, modified);
    names.Edit(SheetNamesPage::kHeader, U("Początek\nraportu"));
    ASSERT_FALSE(names.Store());
    EXPECT_EQ(std::string(511, 'a'), Key("title"));
    // Texts are stored in Windows-1250, where the letter ą is the single byte B9, not two bytes as
    // in UTF-8.
    EXPECT_EQ("Pocz\xb9tek\nraportu", Key("header_notes"));
    EXPECT_EQ("", Key("footer_notes"));

    names.Load();
    names.Edit(SheetNamesPage::kTitle, wxString(512, 'b'));
    std::optional<FormError> error = names.Store();
    ASSERT_TRUE(error);
    EXPECT_EQ(443u, error->message_id);
    // The refused title was not written, so the key keeps the text of the earlier Store.
    EXPECT_EQ(std::string(511, 'a'), Key("title"));

    names.Edit(SheetNamesPage::kTitle, U("krótki"));
    names.Edit(SheetNamesPage::kHeader, wxString(512, 'c'));
    error = names.Store();
    ASSERT_TRUE(error);
    EXPECT_EQ(444u, error->message_id);
    EXPECT_EQ("kr\xf3tki", Key("title"));  // written before the refusal

    // The fields are checked in the order title, header, footer. The header has to be valid again
    // before the footer's own refusal can show.
    names.Edit(SheetNamesPage::kHeader, "");
    names.Edit(SheetNamesPage::kFooter, wxString(512, 'd'));
    error = names.Store();
    ASSERT_TRUE(error);
    EXPECT_EQ(445u, error->message_id);

    // A character outside the code page is refused, not dropped.
    names.Edit(SheetNamesPage::kFooter, wxString::FromUTF8("→"));
    error = names.Store();
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->text.empty());
}

TEST_F(EditorTest, VarsPageWritesTheChoiceAndNeedsAnOption) {
    SheetVarsPage &vars = editor.vars;
    EXPECT_EQ((std::vector<wxString>{"t", "rh", "p"}), vars.names());
    EXPECT_EQ((std::vector<SeriesChoice>{{"t", 2, 0}, {"rh", 2, 1}, {"p", 2, 2}}), vars.Choices());
    vars.ReplaceSeries({{"p", 2, 0}, {"t", 2, 1}});
    EXPECT_EQ(1, modified);
    EXPECT_EQ((std::vector<wxString>{"p", "t"}), vars.names());
    // The tree has the new series already, without a Store.
    EXPECT_EQ(2u, SheetSeries(tree.get(), Sheet()).size());

    // A list with series needs at least one of the two options. The empty list further down is
    // accepted with both off.
    vars.statistics = false;
    vars.db = false;
    std::optional<FormError> error = vars.Store();
    ASSERT_TRUE(error);
    EXPECT_EQ(451u, error->message_id);
    vars.ReplaceSeries({});
    vars.statistics = false;
    EXPECT_FALSE(vars.Store());
    EXPECT_EQ("0", Key("var_statistics"));
    vars.db = true;
    EXPECT_FALSE(vars.Store());
    EXPECT_EQ("1", Key("var_db"));
}

TEST_F(EditorTest, GraphsPageRenumbersAfterEveryChange) {
    SheetGraphsPage &graphs = editor.graphs;
    ASSERT_EQ(7u, graphs.rows().size());  // Wykresy, 3 x (graph, series)
    EXPECT_FALSE(graphs.CanEdit(0));
    EXPECT_FALSE(graphs.CanEdit(std::nullopt));
    // Row 0 is the heading and each graph takes two rows here, so row 3 is the second graph. Its
    // data is the graph's position, 1.
    EXPECT_TRUE(graphs.CanEdit(3));
    EXPECT_EQ(1, graphs.rows()[3].data);

    // Takes a position, not a row. Removing 1 from 0, 1, 2 closes the gap, and the graph of "p"
    // moves from 2 to 1.
    graphs.DeleteGraph(1);
    EXPECT_EQ(1, modified);
    EXPECT_EQ((std::vector<int>{0, 1}), GraphPositions());
    EXPECT_EQ("p", graphs.Choices(1).at(0).name);

    graphs.AddGraph({{"rh", 2, 0}, {"t", 2, 1}});
    EXPECT_EQ((std::vector<int>{0, 1, 2}), GraphPositions());
    EXPECT_EQ((std::vector<SeriesChoice>{{"rh", 2, 0}, {"t", 2, 1}}), graphs.Choices(2));
    // Two graphs of one series fill rows 1 to 4, so the new one starts at row 5. Its label is its
    // position plus one.
    EXPECT_EQ("Wykres 3", graphs.rows()[5].text);

    // Replaces the series of the graph in place; the graph keeps its position.
    graphs.EditGraph(0, {{"p", 2, 0}});
    EXPECT_EQ((std::vector<int>{0, 1, 2}), GraphPositions());
    EXPECT_EQ("p", graphs.Choices(0).at(0).name);
    EXPECT_EQ(3, modified);
}

TEST_F(EditorTest, AlarmsPageNotifiesChanges) {
    SheetAlarmsPage &alarms = editor.alarms;
    EXPECT_TRUE(alarms.enable());
    EXPECT_TRUE(alarms.ListEnabled());
    alarms.ClickEnable(false);
    EXPECT_FALSE(alarms.ListEnabled());
    EXPECT_EQ(1, modified);
    ASSERT_FALSE(alarms.Store());
    // Storing this page notifies as well, so the count goes from 1 to 2, unlike on the time page.
    EXPECT_EQ(2, modified);
    EXPECT_EQ("0", Key("alarms_enable"));
}

TEST_F(EditorTest, LogoPageListsPicturesAndKeepsTheStoredName) {
    folder.Write("LOGO.JPG", "x");
    folder.Write("b.jpg", "x");
    folder.Write("c.png", "x");
    SheetLogoPage &logo = editor.logo;
    // The files were written after Start, so the list has to be read again.
    logo.Load();
    // The stored name has no file any more and is still listed, chosen.
    EXPECT_EQ((std::vector<wxString>{"b.jpg", "LOGO.JPG", "qeltro_logo.jpg"}), logo.items());
    EXPECT_EQ("qeltro_logo.jpg", logo.Name());
    EXPECT_TRUE(logo.enable());

    logo.Select(1);
    EXPECT_EQ(1, modified);
    // Reads the folder again and keeps the name picked on the page, even though the tree still
    // holds the old one.
    logo.Refresh();
    EXPECT_EQ("LOGO.JPG", logo.Name());
    ASSERT_FALSE(logo.Store());
    EXPECT_EQ("LOGO.JPG", Key("logo_file_name"));

    // -1 leaves no picture chosen, which Store refuses while the logo is enabled.
    logo.Select(-1);
    std::optional<FormError> error = logo.Store();
    ASSERT_TRUE(error);
    EXPECT_EQ(442u, error->message_id);

    // Enabled without a name loads unchecked.
    cfg_node_key_delete(Sheet(), "logo_file_name");
    logo.Load();
    EXPECT_FALSE(logo.enable());
    // An unchecked logo needs no name, so the page can be stored.
    EXPECT_FALSE(logo.Store());
}

TEST_F(EditorTest, ValidateAllStopsAtTheFirstRefusal) {
    // Two pages are made invalid at once. The error of the variables page shows that it is checked
    // before the logo page, whose refusal appears only once the first is repaired.
    editor.vars.statistics = editor.vars.db = false;
    editor.logo.Select(-1);
    std::optional<FormError> error = editor.ValidateAll();
    ASSERT_TRUE(error);
    EXPECT_EQ(451u, error->message_id);
    EXPECT_EQ(SheetEditorModel::kVars, error->page);
    editor.vars.db = true;
    error = editor.ValidateAll();
    ASSERT_TRUE(error);
    EXPECT_EQ(SheetEditorModel::kLogo, error->page);
    // Without a sheet every page loads nothing and the time page refuses.
    Tree empty;
    // No change callback is given, and Start and ValidateAll have to work without one.
    SheetEditorModel none(*log, empty.get(), nullptr);
    none.Start(kNow);
    EXPECT_TRUE(none.ValidateAll());
}
