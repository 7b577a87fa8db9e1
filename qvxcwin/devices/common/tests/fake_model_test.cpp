// A second model made only of the layer's tables, without a display: its
// command menu and rules, the cells of its status form, values page and
// tree, and a read-out of its log into a document.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qvxcwin/devices/framework/DeviceMenus.h"
#include "qvxcwin/app/LogDataOpener.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/common/tests/fake_model_helper.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"

namespace {

// Takes the read-out's log as the program's opener would.
class KeepingOpener : public LogDataOpener {
public:
    wxDocument *Open(const LogDataSource &source) override {
        opened++;
        name = source.memory->m_name;
        std::vector<qdm_cell_t> cells;
        if (qdb_entry_t *e = source.memory->FindEntry(QDM_RECORDS, "T2")) source.memory->ReadRecords(e, &cells);
        for (const qdm_cell_t &c : cells) t2.push_back(static_cast<int32_t>(static_cast<int16_t>(c.value)));
        if (qdb_entry_t *e = source.memory->FindEntry(QDM_SOFT_ALARMS, "T2 - alarm dolny")) {
            qdm_alarm_t alarm;
            source.memory->ReadElement(e, 0, &alarm);
            episode = {alarm.start, alarm.duration};
            episode_text = alarm.text;
        }
        source.memory->Close();
        return nullptr;
    }
    bool CloseDocuments() override { return true; }
    int opened = 0;
    std::string name;
    std::vector<int32_t> t2;
    std::pair<uint32_t, uint32_t> episode{};
    std::string episode_text;
};

class FakeModel : public ::testing::Test {
protected:
    void SetUp() override { fake.Set(FakeRecord()); }
    FakeContext fake;
    ScriptedPrompt prompt;
    TestFormatOptions comma{','};
};

}  // namespace

TEST_F(FakeModel, ItsCommandMenuAndRulesComeFromItsTables) {
    FakeDevice device(&fake.context);
    // The submenu: every command with its separators.
    std::vector<DeviceItemShape> shapes;
    for (const DeviceCommandRow *row = device.GetCommandTable(); row->command != kCommandEnd; row++)
        shapes.push_back({row->command == kCommandSeparator, row->toolbar != 0, row->default_window != 0, false});
    EXPECT_EQ((std::vector<int>{0, kSeparatorEntry, 2, kSeparatorEntry, 4, 5}), DeviceMenuEntries(shapes, false));
    // Stopped with data: all; recording: no erase; without a link: Status.
    EXPECT_TRUE(device.IsCommandEnabled(kFakeReadLog));
    EXPECT_TRUE(device.IsCommandEnabled(kFakeErase));
    fake_status_t s = FakeRecord();
    s.state = 3;
    fake.Set(s);
    EXPECT_TRUE(device.IsCommandEnabled(kFakeReadLog));
    EXPECT_FALSE(device.IsCommandEnabled(kFakeErase));
    fake.Link(3);
    EXPECT_TRUE(device.IsCommandEnabled(kFakeStatus));
    EXPECT_FALSE(device.IsCommandEnabled(kFakeReadLog));
    EXPECT_FALSE(device.IsCommandEnabled(kFakeClock));
    // The erase through the shared skeleton: asked, then sent.
    fake.Link(0);
    fake.Set(FakeRecord());
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(kFakeErase));
    EXPECT_EQ(LoadString(5246), prompt.Messages().back());
    EXPECT_TRUE(device.OnCommand(kFakeClock));
    EXPECT_EQ((std::vector<uint32_t>{6, 4}), device.sent);
}

TEST_F(FakeModel, ItsPagesAndFormAreCellsOfItsRecord) {
    FakeDevice device(&fake.context);
    const std::optional<fake_status_t> status = FakeStatus(device);
    ASSERT_TRUE(status);
    // Values: the channels' cells with their limits and alarm.
    StatusValueSource<fake_status_t> values(k_fake_values);
    ASSERT_TRUE(values.Copy(device));
    const ValueChannelCell t2 = values.Channel(1);
    EXPECT_EQ(wxString("Temperatura 2"), t2.name);
    EXPECT_EQ(wxString::FromUTF8("-5,2°C"), t2.text);
    EXPECT_DOUBLE_EQ(-5.2, t2.number);
    EXPECT_TRUE(t2.low_alarm);
    EXPECT_TRUE(t2.has_limits);
    EXPECT_EQ(wxString("nr 4711"), values.Row(49).text);
    EXPECT_TRUE(values.Row(50).no_value);
    // Tree: its rows by channel, named and valued from the record.
    std::vector<wxString> shown;
    for (const TreeRowInfo &row : BuildTreeRows(k_fake_tree, *status)) shown.push_back(row.Shown());
    EXPECT_EQ((std::vector<wxString>{LoadString(28) + ":", "temperatura 1:", "temperatura 2:", LoadString(36),
                                     "temperatura 2 - " + LoadString(41) + ":"}),
              shown);
    // Form: texts, colours and the alert.
    const std::vector<FormCell> cells = k_fake_form.cells(device, true);
    std::map<int, FormCell> by_id;
    for (const FormCell &c : cells) by_id.emplace(c.id, c);
    EXPECT_EQ(wxString("4711"), by_id.at(kFakeSerial).text);
    EXPECT_EQ(wxString("Ostatnia rejestracja"), by_id.at(kFakeGroupState).text);
    EXPECT_EQ(wxColour(255, 0, 0), by_id.at(kFakeState).colour);
    EXPECT_TRUE(by_id.at(kFakeT2).alarm);
    EXPECT_FALSE(by_id.at(kFakeT1).alarm);
    EXPECT_EQ(wxString("Alarm T2"), by_id.at(k_form_alert).text);
    // Without a link every display is greyed.
    for (const FormCell &c : k_fake_form.cells(device, false)) EXPECT_FALSE(c.enabled) << c.id;
}

TEST_F(FakeModel, ItsLogIsReadIntoADocument) {
    FakeDevice device(&fake.context);
    device.samples = {{1000, {200, 10}}, {1060, {201, -5}}, {1120, {202, -7}}, {1180, {203, 4}}};
    KeepingOpener opener;
    ASSERT_TRUE(ReadLogToDocument(device, [&device]() -> std::unique_ptr<LogReadout> {
        return std::make_unique<FakeReadout>(*FakeStatus(device));
    }, false, &opener));
    EXPECT_EQ(1, opener.opened);
    EXPECT_EQ("Fake nr 4711", opener.name);
    EXPECT_EQ((std::vector<int32_t>{10, -5, -7, 4}), opener.t2);
    EXPECT_EQ((std::pair<uint32_t, uint32_t>{1060, 60}), opener.episode);
    EXPECT_EQ("< 0.0", opener.episode_text);
    // Nothing to read: its message, no request, no document.
    fake_status_t off = FakeRecord();
    off.state = 1;
    fake.Set(off);
    EXPECT_FALSE(ReadLogToDocument(device, [&device]() -> std::unique_ptr<LogReadout> {
        return std::make_unique<FakeReadout>(*FakeStatus(device));
    }, false, &opener));
    EXPECT_EQ(LoadString(5296), prompt.Messages().back());
    // A failed request: no document either.
    fake.Set(FakeRecord());
    device.fail = true;
    EXPECT_FALSE(ReadLogToDocument(device, [&device]() -> std::unique_ptr<LogReadout> {
        return std::make_unique<FakeReadout>(*FakeStatus(device));
    }, false, &opener));
    EXPECT_EQ(1, opener.opened);
    EXPECT_EQ((std::vector<uint32_t>{5, 5}), device.sent);
}
