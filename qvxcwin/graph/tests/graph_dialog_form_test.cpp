/*
 * Checks the state behind the graph dialog by calling its handlers directly and reading back
 * lists, pickers, axis rows and stored configuration. The fixture fills an in-memory log with
 * three entries and hands it to a form; `Init` turns log, captions or an open graph's settings
 * into the form's state, the handlers change it, and `Accept` validates it. Whatever would come
 * from outside is replaced: configuration and options by a test environment, the time by a manual
 * clock, message and colour answers by a scripted prompt, the profile name by a callback. Answers
 * have to be queued before the call that asks for them, and an existing graph's settings have to
 * be in the form before `Init`.
 */
#include <gtest/gtest.h>

#include "qvxcwin/graph/GraphDialogForm.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/graph/PickGraphColor.h"
#include "qvxcwin/logdata/AnalysisProfiles.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"

namespace {

constexpr const char *kRh = "w3.1|%|888.8|5|4|0000|03e8||3";
// Packs red into the lowest byte, so `rgb(255, 0, 0)` is 255 and `rgb(0, 216, 0)` is 216 * 256 =
// 55296. A saved profile holds this number in decimal, which is why a red series is expected there
// as "255".
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// A graph environment with its own configuration tree and a counted save.
class TestEnvironment : public GraphEnvironment {
public:
    // The constructor registers the object as the environment the graph code looks up and the
    // destructor clears it again, so one has to live for as long as a form or colour pick uses it,
    // and two must not overlap.
    TestEnvironment() { SetGraphEnvironment(this); }
    ~TestEnvironment() override { SetGraphEnvironment(nullptr); }
    GraphOptions Options() const override { return options; }
    // Only counts, so a test can tell a configuration that was changed and saved from one that was
    // left alone.
    int SaveConfig() override {
        saves++;
        return 0;
    }
    GraphOptions options;
    int saves = 0;
};

class GraphForm : public ::testing::Test {
protected:
    // `t` and `t2` share one format string and so end up on one axis, while `rh` has its own.
    // Together the records span 1 May 06:00 to 2 May 06:00: `t` gives the start and the single
    // record of `t2` the end.
    void SetUp() override {
        AddRecords(*log, "t", kX31, {{Local(2024, 5, 1, 6), 215}, {Local(2024, 5, 1, 18), 225}});
        AddRecords(*log, "rh", kRh, {{Local(2024, 5, 1, 6), 500}});
        AddRecords(*log, "t2", kX31, {{Local(2024, 5, 2, 6), 230}});
        form.m_logData = log.get();
        // Records the name the form proposes before overwriting it with the answer, so the default
        // can be checked afterwards. An empty `answer_name` plays a cancelled dialog.
        form.ask_profile_name = [this](std::string &name) {
            asked_names.push_back(name);
            if (answer_name.empty()) return false;
            name = answer_name;
            return true;
        };
    }
    std::vector<std::string> Names(const std::vector<SeriesListRow> &rows) {
        std::vector<std::string> out;
        for (const auto &r : rows) out.push_back(r.text);
        return out;
    }
    // Also clears every row with another text, so a second call replaces the first selection; a
    // test that wants two rows selected sets the other flag itself afterwards.
    void Select(std::vector<SeriesListRow> &rows, const std::string &name) {
        for (auto &r : rows) r.selected = r.text == name;
    }

    // Declared first so that it is registered before the form is constructed and unregistered only
    // after the form is destroyed.
    TestEnvironment environment;
    // The clock takes milliseconds. Widening to 64 bits comes before the multiplication, because
    // about 1.7 billion seconds times 1000 does not fit in 32 bits.
    ManualClock clock{int64_t{Local(2024, 5, 3, 12)} * 1000};
    ScriptedPrompt prompt;
    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
    GraphDialogForm form;
    std::vector<std::string> asked_names;
    std::string answer_name;
};

}  // namespace

TEST_F(GraphForm, ANewGraphOffersEveryRecordEntryOverTheWholeRange) {
    form.Init();
    EXPECT_EQ((std::vector<std::string>{"t", "rh", "t2"}), Names(form.lists.available));
    EXPECT_TRUE(form.lists.selected.empty());
    EXPECT_EQ(Local(2024, 5, 1, 6), form.available.from);
    EXPECT_EQ(Local(2024, 5, 2, 6), form.available.to);
    EXPECT_EQ(kPresetAll, form.m_preset);
    EXPECT_EQ(form.available.from, form.picker_from);
    EXPECT_EQ(form.available.to, form.picker_to);
    EXPECT_FALSE(form.from_enabled);
    EXPECT_FALSE(form.CanAdd());
    EXPECT_FALSE(form.CanRemove());
    EXPECT_EQ("2024.05.01 06:00:00", form.AvailableFromText());
    // OK without a series: the message, and the dialog stays.
    EXPECT_FALSE(form.Accept());
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Nie wybrano żadnych kolumn !"), prompt.Messages()[0]);
    EXPECT_NE(0, prompt.shown()[0].style & wxICON_ERROR);
}

TEST_F(GraphForm, MovedSeriesGetFreeColoursAndShareAxes) {
    form.Init();
    Select(form.lists.available, "t2");
    form.lists.available[0].selected = true;  // "t" too: moved top-down
    EXPECT_TRUE(form.CanAdd());
    form.OnAddSeries();
    EXPECT_EQ((std::vector<std::string>{"t", "t2"}), Names(form.lists.selected));
    EXPECT_EQ(rgb(255, 0, 0), form.lists.selected[0].data);
    // Colours are handed out as red, green, then blue, skipping those in use: `t` took red, so
    // `t2` gets green and `rh` below gets blue.
    EXPECT_EQ(rgb(0, 216, 0), form.lists.selected[1].data);
    ASSERT_EQ(1u, form.axis_rows.size());
    EXPECT_EQ("t", form.axis_rows[0].name);
    EXPECT_EQ("auto", form.axis_rows[0].min);
    // With `t` and `t2` moved away, `rh` is the only row left and therefore has index 0.
    form.MoveToSelected(0);  // rh
    EXPECT_EQ(rgb(0, 0, 255), form.lists.selected[2].data);
    ASSERT_EQ(2u, form.axis_rows.size());
    // Removing the last series of an axis removes the axis row.
    Select(form.lists.selected, "rh");
    form.OnRemoveSeries();
    ASSERT_EQ(1u, form.axis_rows.size());
    EXPECT_EQ(nullptr, form.m_seriesList.FindSeries("rh"));
    EXPECT_EQ((std::vector<std::string>{"rh"}), Names(form.lists.available));
    // Removing one of two keeps the axis.
    Select(form.lists.selected, "t");
    form.OnRemoveSeries();
    // `t2` still uses the axis that `t` was listed under, so its row stays.
    EXPECT_EQ(1u, form.axis_rows.size());
    EXPECT_TRUE(form.Accept());
    EXPECT_EQ(Local(2024, 5, 1, 6), form.m_from);
}

TEST_F(GraphForm, CaptionsOfTheDataSetArePreselected) {
    // The order of the captions, not that of the log, decides the order of the series and with it
    // the colours: `rh` comes first and gets red although `t` was recorded first.
    log->m_captions[0] = "rh";
    log->m_captions[1] = "t";
    form.Init();
    EXPECT_EQ((std::vector<std::string>{"rh", "t"}), Names(form.lists.selected));
    EXPECT_EQ(rgb(255, 0, 0), form.lists.selected[0].data);
    EXPECT_EQ(rgb(0, 216, 0), form.lists.selected[1].data);
    EXPECT_EQ((std::vector<std::string>{"t2"}), Names(form.lists.available));
}

TEST_F(GraphForm, AnOpenGraphShowsItsSeriesInItsOrderAndColours) {
    form.m_seriesList.AddSeries(*log, 0, "t2", rgb(1, 2, 3));
    form.m_seriesList.AddSeries(*log, 0, "t", rgb(4, 5, 6));
    form.m_editMode = 1;
    form.m_useCaptions = 0;
    // One hour inside the available 24, so `Init` cannot take it for the whole range and has to
    // show it as an explicit from-to range.
    form.m_from = Local(2024, 5, 1, 12);
    form.m_to = Local(2024, 5, 1, 13);
    form.m_xAxisMode = 2;
    form.m_xAxisStep = 15;
    form.Init();
    EXPECT_EQ((std::vector<std::string>{"t2", "t"}), Names(form.lists.selected));
    EXPECT_EQ(rgb(1, 2, 3), form.lists.selected[0].data);
    EXPECT_EQ(kPresetFromTo, form.m_preset);  // not the available range
    EXPECT_EQ(Local(2024, 5, 1, 12), form.picker_from);
    EXPECT_TRUE(form.from_enabled && form.to_enabled);
    EXPECT_EQ(2, form.m_xAxisMode);
    EXPECT_TRUE(form.StepEnabled());
    EXPECT_FALSE(form.LengthEnabled());
}

TEST_F(GraphForm, PresetsSetTheTimeAxis) {
    form.Init();
    form.OnTimeRangeChange(kPresetLastHour);
    EXPECT_EQ(1, form.m_xAxisMode);
    EXPECT_EQ(60, form.m_xAxisLength);
    // The clock stands at 3 May 12:00, so the last hour starts at 11:00.
    EXPECT_EQ(Local(2024, 5, 3, 11), form.picker_from);
    EXPECT_EQ(wxString("60"), form.Text(kGraphXAxisLength));
    form.OnXAxisMode(2);
    form.OnTimeRangeChange(kPresetLast7Days);
    EXPECT_EQ(2, form.m_xAxisMode);  // left as it was
    form.OnTimeRangeChange(kPresetYesterday);
    EXPECT_EQ(1, form.m_xAxisMode);
    // A full day in minutes, 24 * 60, starting at midnight of 2 May.
    EXPECT_EQ(1440, form.m_xAxisLength);
    EXPECT_EQ(Local(2024, 5, 2), form.picker_from);
    form.OnTimeRangeChange(kPresetToOnly);
    EXPECT_EQ(0, form.m_xAxisMode);
    EXPECT_EQ(form.available.from, form.picker_from);
    EXPECT_TRUE(form.to_enabled);
    EXPECT_FALSE(form.from_enabled);
}

TEST_F(GraphForm, MinuteFieldsMustBeWholeNumbers) {
    form.Init();
    // A series is needed here, since `Accept` also refuses an empty selection and the test is
    // about the minute field.
    form.MoveToSelected(0);
    form.SetText(kGraphXAxisLength, "abc");
    EXPECT_FALSE(form.Accept());
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Wprowadzona liczba jest poza")));
    form.SetText(kGraphXAxisLength, "90");
    form.SetValue(kGraphXAxisMode, 1);
    EXPECT_TRUE(form.Accept());
    EXPECT_EQ(90, form.m_xAxisLength);
    EXPECT_EQ(1, form.m_xAxisMode);
}

TEST_F(GraphForm, ColourChosenForTheSelectedSeries) {
    form.Init();
    form.MoveToSelected(0);
    Select(form.lists.selected, "t");
    ASSERT_TRUE(form.CanChangeColour());
    prompt.AnswerColour(rgb(9, 9, 9));
    form.OnChangeColour();
    EXPECT_EQ(rgb(9, 9, 9), form.lists.selected[0].data);
    EXPECT_EQ(rgb(9, 9, 9), form.m_seriesList.GetSeriesColour("t"));
    // No colour stands for a cancelled colour dialog: both the row and the series keep the earlier
    // choice.
    prompt.AnswerColour(std::nullopt);
    form.OnChangeColour();
    EXPECT_EQ(rgb(9, 9, 9), form.lists.selected[0].data);
}

TEST_F(GraphForm, AxisRangeAtOneDecimal) {
    AxisRangeForm range;
    // Limits are stored as integers scaled by the decimals: with one decimal, "20" becomes 20 * 10
    // = 200.
    range.m_decimals = 1;
    range.m_auto = 0;
    range.Load();
    range.SetText(AxisRangeForm::kMin, "20");
    range.SetText(AxisRangeForm::kMax, "30");
    EXPECT_FALSE(range.Validate().has_value());
    range.Store();
    EXPECT_EQ(200, range.m_min);
    EXPECT_EQ(300, range.m_max);
    range.SetText(AxisRangeForm::kMin, "30");
    range.SetText(AxisRangeForm::kMax, "20");
    std::optional<FormError> e = range.Validate();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(5116u, e->message_id);
    EXPECT_EQ(wxICON_ERROR, e->icon);
    // An automatic range lifts the check that the minimum lies below the maximum, yet `Store`
    // still takes over both fields, hence 300 and 200 below.
    range.SetValue(AxisRangeForm::kAuto, 1);
    EXPECT_FALSE(range.Validate().has_value());
    range.Store();
    EXPECT_EQ(300, range.m_min);
    EXPECT_EQ(200, range.m_max);
    // The automatic range is still on here: it does not excuse a text that cannot be read as a
    // number, and the error names the field at fault.
    range.SetText(AxisRangeForm::kMax, "2.5");
    e = range.Validate();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(5117u, e->message_id);
    EXPECT_EQ(AxisRangeForm::kMax, e->field);
}

TEST_F(GraphForm, AnAxisRangeFromItsDialogIsShownFixedPoint) {
    form.Init();
    form.MoveToSelected(0);
    form.axis_rows[0].selected = true;
    // The form fills in the axis name and decimals before asking; returning true accepts the
    // values set here. At one decimal, -55 is shown as "-5,5".
    form.ask_axis_range = [](AxisRangeForm &f) {
        EXPECT_EQ("t", f.m_axisName);
        EXPECT_EQ(1, f.m_decimals);
        f.m_auto = 0;
        f.m_min = -55;
        f.m_max = 300;
        return true;
    };
    form.OnChangeAxisRange();
    EXPECT_EQ("-5,5", form.axis_rows[0].min);
    EXPECT_EQ("30,0", form.axis_rows[0].max);
    EXPECT_EQ(0, form.m_seriesList.axes[0]->auto_range);
}

TEST_F(GraphForm, ProfilesSaveReplaceLoadAndDelete) {
    form.Init();
    // Indexes refer to the list as it is at that moment: `rh` is row 1 of `t`, `rh`, `t2`, and `t`
    // is still row 0 afterwards. The selected order `rh`, `t` differs from the log's, so the
    // profile has to preserve it.
    form.MoveToSelected(1);  // rh
    form.MoveToSelected(0);  // t
    form.OnTimeRangeChange(kPresetLastDay);
    answer_name = "Hala";
    form.SaveProfile();
    EXPECT_EQ(1, environment.saves);
    EXPECT_EQ((std::vector<std::string>{"Hala"}), form.profiles.names);
    EXPECT_EQ(0, form.profiles.selection);
    EXPECT_TRUE(form.profiles.delete_enabled);
    cfg_tree_t *tree = environment.ConfigTree();
    // The result is the path of the profile's node; the series are read from numbered nodes
    // beneath it.
    const std::string first = FindProfile(tree, ProfileKind::Graph, "Hala").value_or("");
    EXPECT_EQ("7", std::string(cfg_get(tree, first.c_str(), "timespan")));
    EXPECT_EQ("255", std::string(cfg_get(tree, (first + "/series/0000").c_str(), "color")));
    EXPECT_EQ("t", std::string(cfg_get(tree, (first + "/series/0001").c_str(), "var")));

    // The same name again: No keeps the tree as it was.
    prompt.AnswerMessage(wxID_NO);
    form.SaveProfile();
    ASSERT_EQ(2u, asked_names.size());
    EXPECT_EQ("Hala", asked_names[1]);  // the selected profile's name first
    EXPECT_EQ(first, FindProfile(tree, ProfileKind::Graph, "Hala").value_or(""));
    // Declining leaves the count at one, so the configuration is not written again either.
    EXPECT_EQ(1, environment.saves);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Profil Hala już istnieje.\nCzy chcesz go zastąpić ?"), prompt.Messages()[0]);
    // Yes replaces it by a node of the new time.
    clock.Advance(5000);
    prompt.AnswerMessage(wxID_YES);
    form.SaveProfile();
    const std::string second = FindProfile(tree, ProfileKind::Graph, "Hala").value_or("");
    // The node's path depends on the time of saving, so the five seconds the clock moved on make
    // the replacement distinguishable from the old node.
    EXPECT_NE(first, second);
    EXPECT_EQ(1u, ProfileNames(tree, ProfileKind::Graph).size());
    EXPECT_EQ(0, form.profiles.selection);

    // Loading it: the series come back in their colours, the time axis by
    // its preset.
    form.DetachProfile();
    EXPECT_EQ("Hala", form.profiles.m_profileName);
    // Emptying the selection and changing the preset first means the state checked below can only
    // come from the loaded profile.
    form.MoveAllToAvailable();
    form.OnTimeRangeChange(kPresetAll);
    form.LoadProfile(0);
    EXPECT_EQ((std::vector<std::string>{"rh", "t"}), Names(form.lists.selected));
    EXPECT_EQ(rgb(255, 0, 0), form.lists.selected[0].data);
    EXPECT_EQ(kPresetLastDay, form.m_preset);
    EXPECT_EQ(1, form.m_xAxisMode);
    EXPECT_TRUE(form.profiles.delete_enabled);

    // Deleting the only profile: empty combo, "wszystko", all available.
    prompt.AnswerMessage(wxID_YES);
    form.DeleteProfile();
    EXPECT_TRUE(form.profiles.names.empty());
    EXPECT_EQ(-1, form.profiles.selection);
    EXPECT_FALSE(form.profiles.delete_enabled);
    EXPECT_EQ(kPresetAll, form.m_preset);
    EXPECT_TRUE(form.lists.selected.empty());
    EXPECT_EQ(3u, form.lists.available.size());
    EXPECT_TRUE(ProfileNames(tree, ProfileKind::Graph).empty());
}

TEST_F(GraphForm, AProfileKeepsAxisRangesAndSkipsMissingSeries) {
    cfg_tree_t *tree = environment.ConfigTree();
    ASSERT_EQ(0, cfg_parse(tree,
                           "/profiles/graph/100\nname p\ntimespan 1\nfrom 1714500000\nto 1714510000\n"
                           "/profiles/graph/100/series/0000\nvar gone\ncolor 5\n"
                           "/profiles/graph/100/series/0001\nvar t\ncolor 7\n"
                           "/profiles/graph/100/axis/0\nname t\nauto 0\nmin -10\nmax 40\n"
                           "/profiles/graph/100/axis/1\nname co2\nauto 0\nmin 0\nmax 1\n"));
    form.Init();
    ASSERT_EQ((std::vector<std::string>{"p"}), form.profiles.names);
    form.LoadProfile(0);
    // The log has no entry `gone`, so that series is dropped, and `t` keeps its own stored colour
    // 7 instead of moving up to the colour of the dropped one.
    EXPECT_EQ((std::vector<std::string>{"t"}), Names(form.lists.selected));
    EXPECT_EQ(7u, form.lists.selected[0].data);
    EXPECT_EQ(1714500000, form.picker_from);
    // Profile limits are stored in the same scaled integers: -10 reads "-1,0" and 40 reads "4,0".
    // The `co2` axis has no series here and does not disturb the one of `t`.
    EXPECT_EQ("-1,0", form.axis_rows[0].min);
    EXPECT_EQ("4,0", form.axis_rows[0].max);
}

// A graph made from a profile keeps its name, and its settings show it
// (without loading it over the graph's own series).
TEST_F(GraphForm, AGraphMadeFromAProfileShowsItInItsSettings) {
    cfg_tree_t *tree = environment.ConfigTree();
    ASSERT_EQ(0, cfg_parse(tree,
                           "/profiles/graph/100\nname p\ntimespan 0\n/profiles/graph/100/series/0000\nvar t\ncolor 7\n"
                           "/profiles/graph/200\nname q\ntimespan 0\n/profiles/graph/200/series/0000\nvar rh\ncolor 9\n"));
    form.Init();
    form.LoadProfile(1);
    ASSERT_TRUE(form.Accept());
    EXPECT_EQ("q", form.profiles.m_profileName);
    // The open graph's settings: its series, the profile shown in force.
    GraphDialogForm settings;
    settings.m_logData = log.get();
    settings.m_editMode = 1;
    settings.m_seriesList.CopyFrom(form.m_seriesList);
    // Has to be set before `Init`, which looks the name up among the saved profiles and selects
    // its row; `q` is the second, so index 1.
    settings.profiles.m_profileName = form.profiles.m_profileName;
    settings.Init();
    EXPECT_EQ(1, settings.profiles.selection);
    EXPECT_TRUE(settings.profiles.delete_enabled);
    EXPECT_EQ((std::vector<std::string>{"rh"}), Names(settings.lists.selected));
    // A profile no longer saved shows none.
    GraphDialogForm gone;
    gone.m_logData = log.get();
    gone.profiles.m_profileName = "deleted";
    gone.Init();
    // The remembered name matches no saved profile, so the combo stays without a selection.
    EXPECT_EQ(-1, gone.profiles.selection);
}

TEST(PickGraphColorTest, ListRowsAndSeriesCountAsUsed) {
    TestEnvironment environment;
    environment.options.bk_colour = rgb(255, 255, 255);
    std::vector<SeriesListRow> rows{{"a", rgb(255, 0, 0), false}};
    // Red is taken by the row, so the next colour, green, is picked. Either argument may be null;
    // with both null nothing counts as used and the first colour, red, comes back.
    EXPECT_EQ(rgb(0, 216, 0), PickGraphColor(&rows, nullptr));
    EXPECT_EQ(rgb(255, 0, 0), PickGraphColor(nullptr, nullptr));
}
