// The firmware update of the TQ-237 and the TQ-423 hub over a readout
// context of their own (requests are recorded instead of run): when it is
// offered, what it refuses and asks, the file it hands over, and what
// follows a successful transfer on each model.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/common/tests/recording_device.h"
#include "qvxcwin/devices/recorders/CDeviceTQ237.h"
#include "qvxcwin/devices/recorders/RecorderFirmware.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/tests/firmware_test_util.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/devices/recorders/tests/tq237_test_util.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

using Sent = SentRequest;

class TestDevice : public RecordingDevice<CDeviceTQ237> {
public:
    TestDevice(qvxc_device_t *context, const Tq237Model &model) : RecordingDevice(context, nullptr, model) {}
};

// What differs between the twins.
struct Twin {
    const Tq237Model *model;
    const char *kind;
    size_t firmware;           // the version's place
    uint16_t old_version, current_version;
    size_t records;            // records in the memory
    const char *file;          // the temporary file's name
    unsigned question;
    size_t alarm_block;        // request 10's zero block; 0: none
    bool warning_after;        // 684 after the update
};

const Twin k_twins[] = {
    {&k_tq237_model, "TQ237", 444, 199, 200, 278, "tq237_current", 5299, 0, true},
    {&k_tq423_model, "TQ423", 832, 2009, 2010, 398, "tq423_current", 5305, 292, false},
};

class Tq237Firmware : public ::testing::TestWithParam<int> {
protected:
    const Twin &T() const { return k_twins[GetParam()]; }
    void SetUp() override {
        GetClientConfig().Load(folder.path());
        memset(&context, 0, sizeof context);
        ASSERT_EQ(0, qvxc_device_open(&context, 1, "panel", T().kind, "1"));
        Link(0);
        images.Write("test.txt", TestFirmwareText());
        images.Write("placeholder.txt", PlaceholderFirmwareText());
        setenv("TMPDIR", tmp.path().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        qvxc_device_close(&context);
    }
    void Link(int32_t state) {
        qvxc_device_lock(&context);
        context.link_state = state;
        qvxc_device_unlock(&context);
    }
    // A valid record of the firmware version, with records in the memory
    // or none.
    void SetRecord(uint16_t version, uint16_t records = 0) {
        Tq237Bytes b(*T().model);
        b.U16(T().firmware, version).U16(T().records, records);
        bbuf_t stream;
        bbuf_zero(&stream);
        int rc = bbuf_set(&stream, b.bytes.data(), static_cast<uint32_t>(b.bytes.size()));
        bbuf_rewind(&stream);
        qvxc_device_lock(&context);
        if (rc == 0) rc = context.status_marshal(&stream, MARSHAL_READ, context.status);
        qvxc_device_unlock(&context);
        bbuf_free(&stream);
        EXPECT_EQ(0, rc);
    }

    TempFolder folder, images, tmp;
    qvxc_device_t context;
    ScriptedPrompt prompt;
};

constexpr int32_t k_update = kTq237CommandBase + CDeviceTQ237::kUpdateFirmware;

TEST_P(Tq237Firmware, OfferedOnlyToOldFirmwareWithALink) {
    TestDevice device(&context, *T().model);
    SetRecord(T().old_version);
    EXPECT_TRUE(device.IsCommandEnabled(k_update));
    SetRecord(T().current_version);
    EXPECT_FALSE(device.IsCommandEnabled(k_update));
    SetRecord(T().old_version);
    Link(3);
    EXPECT_FALSE(device.IsCommandEnabled(k_update));
}

// The image goes through a private file that is gone afterwards; the
// device restarts, its clock is set (asked again), and then the TQ-237
// warns to switch the panel off while the hub has its alarm rows cleared.
TEST_P(Tq237Firmware, UpdateHandsTheImageOverAndFinishesAsTheModelDoes) {
    FirmwareProfile profile("", "");
    profile.With(T().kind, images / "test.txt");
    TestDevice device(&context, *T().model);
    SetRecord(T().old_version);
    std::string seen_path;
    device.on_send = [&](const Sent &s) {
        if (s.code != 13) return;
        seen_path = std::string(reinterpret_cast<const char *>(s.input.data()));
        std::ifstream in(seen_path, std::ios::binary);
        EXPECT_EQ(std::string(TestFirmwareText()), std::string(std::istreambuf_iterator<char>(in), {}));
    };
    prompt.AnswerMessage(wxID_YES);  // the warning
    prompt.AnswerMessage(wxID_YES);  // 5194: the clock
    if (T().warning_after) prompt.AnswerMessage(wxID_OK);
    ASSERT_TRUE(device.OnCommand(k_update));

    ASSERT_EQ(T().alarm_block != 0 ? 3u : 2u, device.sent.size());
    EXPECT_EQ(13u, device.sent[0].code);
    EXPECT_EQ(499u, device.sent[0].caption);
    EXPECT_EQ(260u, device.sent[0].input.size());
    EXPECT_NE(std::string::npos, seen_path.find(T().file));
    EXPECT_EQ(0, seen_path.compare(0, tmp.path().size(), tmp.path()));
    EXPECT_EQ(2u, device.sent[1].code);
    EXPECT_EQ(3000, device.sent[1].delay_ms);
    if (T().alarm_block != 0) {
        EXPECT_EQ(10u, device.sent[2].code);
        EXPECT_EQ(245u, device.sent[2].caption);
        EXPECT_EQ(std::vector<uint8_t>(T().alarm_block, 0), device.sent[2].input);
    }
    EXPECT_TRUE(FolderNames(tmp.path()).empty());

    const std::vector<wxString> messages = prompt.Messages();
    ASSERT_EQ(T().warning_after ? 3u : 2u, messages.size());
    EXPECT_EQ(LoadString(T().question), messages[0]);
    EXPECT_TRUE(prompt.shown()[0].style & wxICON_ERROR);
    EXPECT_EQ(LoadString(5194), messages[1]);
    if (T().warning_after) {
        EXPECT_EQ(LoadString(684), messages[2]);
        EXPECT_TRUE(prompt.shown()[2].style & wxICON_WARNING);
    }
}

// A failed transfer ends it with the file gone and nothing after it; on
// the hub a failed clearing of the alarm rows is the command's failure.
TEST_P(Tq237Firmware, FailuresEndTheUpdate) {
    FirmwareProfile profile("", "");
    profile.With(T().kind, images / "test.txt");
    TestDevice device(&context, *T().model);
    SetRecord(T().old_version);
    device.answers = {false};
    prompt.AnswerMessage(wxID_YES);
    EXPECT_FALSE(device.UpdateFirmware());
    ASSERT_EQ(1u, device.sent.size());
    EXPECT_TRUE(FolderNames(tmp.path()).empty());
    EXPECT_EQ(1u, prompt.Messages().size());

    if (T().alarm_block == 0) return;
    device.sent.clear();
    device.answers = {true, true, false};
    prompt.AnswerMessage(wxID_YES);
    prompt.AnswerMessage(wxID_YES);
    EXPECT_FALSE(device.UpdateFirmware());
    ASSERT_EQ(3u, device.sent.size());
    EXPECT_EQ(10u, device.sent[2].code);
}

TEST_P(Tq237Firmware, Refusals) {
    FirmwareProfile profile("", "");
    profile.With(T().kind, images / "test.txt");
    TestDevice device(&context, *T().model);
    // Current firmware.
    SetRecord(T().current_version);
    EXPECT_FALSE(device.UpdateFirmware());
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(LoadString(500), prompt.Messages()[0]);
    // Records in the memory of a device with a link: the refusal names the
    // memory, not a recording.
    SetRecord(T().old_version, 5);
    prompt.Clear();
    EXPECT_FALSE(device.UpdateFirmware());
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(LoadString(k_string_update_memory_held), prompt.Messages()[0]);
    // Without a link the memory cannot be checked: the user is asked, and
    // then warned.
    Link(3);
    prompt.Clear();
    prompt.AnswerMessage(wxID_OK);   // 5124
    prompt.AnswerMessage(wxID_YES);  // not recording
    prompt.AnswerMessage(wxID_NO);   // the warning
    EXPECT_FALSE(device.UpdateFirmware());
    ASSERT_EQ(3u, prompt.Messages().size());
    EXPECT_TRUE(prompt.shown()[1].style & wxNO_DEFAULT);
    EXPECT_EQ(LoadString(T().question), prompt.Messages()[2]);
    EXPECT_TRUE(device.sent.empty());
    EXPECT_TRUE(FolderNames(tmp.path()).empty());
}

// Only an image of the maker's reaches a device: a placeholder is refused
// before the warning, saying where the image goes.
TEST_P(Tq237Firmware, PlaceholderIsRefusedBeforeTheWarning) {
    FirmwareProfile profile("", "");
    profile.With(T().kind, images / "placeholder.txt");
    TestDevice device(&context, *T().model);
    SetRecord(T().old_version);
    EXPECT_FALSE(device.OnCommand(k_update));
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8(NoFirmwareText(T().kind)), prompt.Messages()[0]);
    EXPECT_NE(wxNOT_FOUND, prompt.Messages()[0].Find(wxString::FromUTF8(images / "placeholder.txt")));
    EXPECT_TRUE(prompt.shown()[0].style & wxICON_ERROR);
    EXPECT_TRUE(device.sent.empty());
    EXPECT_TRUE(FolderNames(tmp.path()).empty());
}

// Every command of the twins' block (1 to 13: status, alarms, windows,
// history, save, report, clock, settings, alarm memory, (none), erase,
// firmware, factory settings) in every memory state, the embedded log
// empty or holding data, at each firmware version that changes an answer,
// with and without the link. The hub's alarm commands need a firmware
// above 1890; the TQ-237's have no such bound.
using Tq237Commands = Tq237Firmware;

TEST_P(Tq237Commands, EveryCommandInEveryState) {
    TestDevice device(&context, *T().model);
    auto enabled = [&] {
        std::string out;
        for (int32_t offset = 1; offset <= 13; offset++)
            out += device.IsCommandEnabled(kTq237CommandBase + offset) ? '1' : '0';
        return out;
    };
    const bool hub = T().model == &k_tq423_model;
    const struct {
        uint16_t version;
        const char *tq237, *tq423;  // link up, memory empty, no log data
    } versions[] = {
        {T().current_version, "1110001110101", "1110001110101"},
        {T().old_version, "1110001110111", "1110001110111"},
        {1891, "1110001110101", "1110001110111"},
        {1890, "1110001110101", "1010001100111"},
    };
    for (const auto &v : versions) {
        SCOPED_TRACE(v.version);
        SetRecord(v.version);
        EXPECT_EQ(hub ? v.tq423 : v.tq237, enabled());
        Link(3);
        EXPECT_EQ("1000000000000", enabled());
        Link(0);
    }
    // The memory states, firmware current: the read-outs need data kept or
    // being logged and a log that holds more than its header.
    const struct {
        uint16_t records;
        uint8_t logging;
        int state;
        const char *empty, *with_data;
    } states[] = {
        {0, 0, 1, "1110001110101", "1110001110101"},
        {3, 0, 2, "1110001110101", "1111111110101"},
        {0, 1, 3, "1110001110101", "1111111110101"},
    };
    for (bool data : {false, true}) {
        SCOPED_TRACE(data ? "with data" : "empty");
        if (data) {
            ASSERT_TRUE(FillLiveLog(device.Live(), device, true));
        }
        for (const auto &c : states) {
            SCOPED_TRACE(c.state);
            Tq237Bytes b(*T().model);
            b.U16(T().firmware, T().current_version).U16(T().records, c.records).U8(8, c.logging);
            bbuf_t stream;
            bbuf_zero(&stream);
            ASSERT_EQ(0, bbuf_set(&stream, b.bytes.data(), static_cast<uint32_t>(b.bytes.size())));
            bbuf_rewind(&stream);
            qvxc_device_lock(&context);
            const int rc = context.status_marshal(&stream, MARSHAL_READ, context.status);
            qvxc_device_unlock(&context);
            bbuf_free(&stream);
            ASSERT_EQ(0, rc);
            ASSERT_EQ(c.state, device.GetMemoryState());
            EXPECT_EQ(data ? c.with_data : c.empty, enabled());
            Link(3);
            EXPECT_EQ("1000000000000", enabled());
            Link(0);
        }
    }
    EXPECT_TRUE(device.IsCommandEnabled(100));
    EXPECT_FALSE(device.IsCommandEnabled(42114));
}

INSTANTIATE_TEST_SUITE_P(Twins, Tq237Commands, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) { return std::string(k_twins[info.param].kind); });

INSTANTIATE_TEST_SUITE_P(Twins, Tq237Firmware, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(k_twins[info.param].kind);
                         });

// The images built in have their sizes, and are placeholders exactly when
// the build made them.
TEST(Tq237FirmwareImages, SizesAndPlaceholders) {
    EXPECT_EQ(326825u, Tq237FirmwareImage().size);
    EXPECT_EQ(497730u, Tq423FirmwareImage().size);
    EXPECT_EQ(QVX_TQ237_PLACEHOLDER != 0, IsPlaceholderFirmware(Tq237FirmwareImage()));
    EXPECT_EQ(QVX_TQ423_PLACEHOLDER != 0, IsPlaceholderFirmware(Tq423FirmwareImage()));
    // Without an installed file the image built in is the one.
    TempFolder images;
    FirmwareProfile profile("", "");
    profile.With("TQ423", images / "none.txt");
    EXPECT_EQ(Tq423FirmwareImage().data, RecorderFirmwareImage("TQ423").data);
    EXPECT_EQ(images / "none.txt", RecorderFirmwarePath("TQ423"));
}

// The hub's warning is the recorder's with the alarm rows' loss added.
TEST(Tq237FirmwareImages, QuestionTexts) {
    EXPECT_EQ(wxString::FromUTF8(
                  "UWAGA! Aktualizacja firmware w rejestratorze może spowodować NIEODWRACALNE uszkodzenie tego "
                  "rejestratora.\nW trakcje aktualizacji NIE WOLNO ODŁĄCZAĆ rejestratora.\nKonfiguracja alarmów "
                  "zostanie skasowana.\n\nCzy chcesz teraz aktualizować oprogramowanie urządzenia?"),
              LoadString(5305));
    EXPECT_EQ(wxString::FromUTF8("UWAGA! Po aktualizacji oprogramowania panelu, należy odłączyć panel od komputera "
                                 "oraz go wyłączyć. Po ponownym uruchomieniu panel będzie gotowy do pracy."),
              LoadString(684));
}

}  // namespace
