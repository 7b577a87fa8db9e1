// The TQ-205 and TQ-226 read from status records: channel names, light
// codes, firmware currency, memory states and the status lines.
#include <gtest/gtest.h>

#include <string>

#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/recorders/Tq205Status.h"
#include "qvxcwin/devices/recorders/tests/firmware_test_util.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"
#include "qvxcwin/testing/TempFolder.h"

TEST(Tq205Names, ChannelsAreNumberedWithinTheirGroup) {
    const uint8_t kinds[8] = {1, 2, 3, 0, 12, 6, 7, 9};
    uint8_t settings[132] = {};
    const struct {
        int channel;
        const char *short_name, *long_name;
    } cases[] = {
        {0, "T1", "Temperatura 1"}, {1, "T2", "Temperatura 2"}, {2, "RH", "Wilgotność"},
        {3, "Wejście4", "Wejście 4"}, {4, "Wejście5", "Wejście 5"}, {5, "AccX", "Przyspieszenie oś X"},
        {6, "AccY", "Przyspieszenie oś Y"}, {7, "T AD", "T AD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(wxString::FromUTF8(c.short_name), Tq205ChannelName(k_tq205_model, kinds, settings, c.channel, true, false));
        EXPECT_EQ(wxString::FromUTF8(c.long_name), Tq205ChannelName(k_tq205_model, kinds, settings, c.channel, false, false));
    }
    // Inside a sentence; a short name is never changed.
    EXPECT_EQ(wxString("temperatura 1"), Tq205ChannelName(k_tq205_model, kinds, settings, 0, false, true));
    EXPECT_EQ(wxString("T1"), Tq205ChannelName(k_tq205_model, kinds, settings, 0, true, true));
    // One value instead of three axes.
    settings[5] = 1;
    EXPECT_EQ(wxString("AccMax"), Tq205ChannelName(k_tq205_model, kinds, settings, 5, true, false));
    EXPECT_EQ(wxString("Przyspieszenie"), Tq205ChannelName(k_tq205_model, kinds, settings, 5, false, false));
    // The TQ-226 knows kinds 1..8 only: a raw converter is an input.
    EXPECT_EQ(wxString::FromUTF8("Wejście 8"), Tq205ChannelName(k_tq226_model, kinds, settings, 7, false, false));
    EXPECT_EQ(wxString::FromUTF8("Temperatura 2"), Tq205ChannelName(k_tq226_model, kinds, settings, 1, false, false));
}

TEST(Tq205Light, CodesDecodeAndTheNearestCodeIsFound) {
    EXPECT_EQ(3600, Tq205DecodeLightLevel(0x1234));
    EXPECT_EQ(0, Tq205DecodeLightLevel(0x00F0));  // bits 4..7 are not used
    EXPECT_EQ(208896000, Tq205DecodeLightLevel(0xEF0F));
    const struct {
        int32_t level;
        uint16_t code;
    } vectors[] = {
        {0, 0x0000}, {50, 0x0001}, {3600, 0x0408}, {12750, 0x0F0F}, {12800, 0x1800},
        {208896000, 0xEF0F}, {74, 0x0001}, {76, 0x0002},
    };
    for (const auto &v : vectors) {
        SCOPED_TRACE(v.level);
        EXPECT_EQ(v.code, Tq205EncodeLightLevel(v.level));
    }
    EXPECT_EQ(3600, Tq205DecodeLightLevel(Tq205EncodeLightLevel(3600)));
    // Every level a code stands for comes back to a code of that level.
    for (uint32_t code = 0; code < 0xF000; code += 7) {
        const int32_t level = Tq205DecodeLightLevel(static_cast<uint16_t>(code));
        EXPECT_EQ(level, Tq205DecodeLightLevel(Tq205EncodeLightLevel(level))) << code;
    }
}

TEST(Tq205Firmware, VersionsBelow101AndItsEarlyBuildsAreOffered) {
    const struct {
        uint16_t major, minor, patch;
        uint8_t build;
        bool tq205_current, tq226_current;
    } cases[] = {
        {1, 0, 1, 2, false, true}, {1, 0, 1, 1, false, true}, {1, 0, 1, 3, true, true},
        {1, 0, 1, 0, true, false}, {1, 0, 2, 0, true, true},  {1, 0, 0, 9, false, false},
        {0, 9, 9, 9, false, false}, {1, 1, 0, 0, true, true},  {2, 0, 0, 0, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << "." << c.patch << " b" << int(c.build));
        Tq205Record r{};
        PutU16(r, 2, c.major);
        PutU16(r, 4, c.minor);
        PutU16(r, 6, c.patch);
        r[8] = c.build;
        EXPECT_EQ(c.tq205_current, Tq205Status(k_tq205_model, r).IsFirmwareCurrent());
        EXPECT_EQ(c.tq226_current, Tq205Status(k_tq226_model, r).IsFirmwareCurrent());
    }
}

TEST(Tq205Memory, StatesFollowTheMissionMemoryAndKeyBytes) {
    const struct {
        uint8_t active, empty, interval, key;
        int state;
    } cases[] = {
        {0, 0, 0, 0, 1}, {0, 1, 5, 0, 1}, {0, 0, 5, 0, 2}, {1, 0, 5, 0, 3}, {0, 1, 5, 1, 4}, {1, 1, 5, 0, 5},
    };
    for (const auto &c : cases) {
        Tq205Record r{};
        r[58] = c.active;
        r[57] = c.empty;
        r[136 + 23] = c.interval;
        r[136 + 1] = c.key;
        const Tq205Status s(k_tq205_model, r);
        EXPECT_EQ(c.state, s.GetMemoryState());
        EXPECT_EQ(c.state >= 3, s.IsRecording());
    }
}

TEST(Tq205Memory, StopTextNamesTheEndCondition) {
    Tq205Record r = ValidRecord({1});
    r[58] = 1;  // recording
    r[136 + 23] = 1;
    const struct {
        uint32_t delay;
        uint8_t key, rollover;
        unsigned id;
    } cases[] = {{0, 0, 1, 413}, {0, 0, 0, 414}, {0, 1, 1, 415}, {0, 1, 0, 416},
                 {5, 0, 1, 417}, {5, 0, 0, 418}, {5, 1, 1, 419}, {5, 1, 0, 420}};
    for (const auto &c : cases) {
        PutU32(r, 136 + 32, c.delay);
        r[136 + 2] = c.key;
        r[136 + 3] = c.rollover;
        EXPECT_EQ(LoadString(c.id), Tq205Status(k_tq205_model, r).GetMissionStopText()) << c.id;
    }
}

// A mission starts at the earlier of its start time and a positive first
// sample time, and ends at the later of its stop time and a positive last
// sample time; shown to the minute (here in the fixed date form), by the
// memory state, for both models.
TEST(Tq205Memory, MissionTimesAreTheOuterOfTheSetAndTheRecordedOnes) {
    TestFormatOptions fixed('.', 2);
    const uint32_t at0100 = 1514764800;  // 2018-01-01 01:00 in Warsaw
    const uint32_t hour = 3600;
    enum { kStopped, kRecording, kPlanned };
    const struct {
        int state;
        uint32_t start, first, stop, last;
        const char *start_text, *stop_text;
    } cases[] = {
        {kRecording, at0100, 0, 0, 0, "2018.01.01 01:00", nullptr},
        {kRecording, at0100, at0100 - hour, 0, 0, "2018.01.01 00:00", nullptr},
        {kRecording, at0100, at0100 + hour, 0, 0, "2018.01.01 01:00", nullptr},
        {kRecording, 0, at0100 + hour, 0, 0, "2018.01.01 02:00", nullptr},
        {kRecording, at0100, 0xFFFFFFF0u, 0, 0, "2018.01.01 01:00", nullptr},
        {kRecording, 0, 0, 0, 0, "Oczekiwanie na dane", nullptr},
        {kRecording, at0100, 0, at0100 + 5 * hour, at0100 + 6 * hour, "2018.01.01 01:00", "2018.01.01 07:00"},
        {kRecording, at0100, 0, at0100 + 5 * hour, at0100 + 4 * hour, "2018.01.01 01:00", "2018.01.01 06:00"},
        {kStopped, at0100 + hour, at0100, at0100 + 2 * hour, at0100 + 3 * hour, "2018.01.01 01:00", "2018.01.01 04:00"},
        {kStopped, at0100, at0100 + hour, at0100 + 3 * hour, at0100 + 2 * hour, "2018.01.01 01:00", "2018.01.01 04:00"},
        {kStopped, 0, 0, 0, at0100, "", "2018.01.01 01:00"},
        {kStopped, 0, 0, 0, 0, "", ""},
        {kPlanned, at0100 + 2 * hour, 0, 0, 0, "2018.01.01 03:00", nullptr},
        {kPlanned, 0, 0, 0, 0, "", nullptr},
    };
    for (const Tq205Model *model : {&k_tq205_model, &k_tq226_model}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << model->dash_text << " state " << c.state << " " << c.start << " "
                                            << c.first << " " << c.stop << " " << c.last);
            Tq205Record r = ValidRecord({1});
            r[136 + 23] = 1;
            r[58] = c.state != kStopped;  // a mission runs
            r[57] = c.state == kPlanned;  // the memory is empty
            PutU32(r, 108, c.start);
            PutU32(r, 272, c.first);
            PutU32(r, 112, c.stop);
            PutU32(r, 276, c.last);
            const Tq205Status status(*model, r);
            EXPECT_EQ(wxString::FromUTF8(c.start_text), status.GetMissionStartText());
            if (c.stop_text != nullptr) {
                EXPECT_EQ(wxString::FromUTF8(c.stop_text), status.GetMissionStopText());
            }
            if (c.state == kPlanned) {
                EXPECT_EQ(wxString::FromUTF8("Zaplanowany start: ") + wxString::FromUTF8(c.start_text),
                          status.GetMemoryStateText());
            }
        }
    }
}

TEST(Tq205Messages, LinesInOrderAndTheTq226FlagPlaces) {
    Tq205Record r = ValidRecord({1, 3});
    PutU16(r, 2, 2);  // current firmware
    r[136 + 0] = 1;   // service mode (TQ-226: logging may be switched off)
    r[60] = 1;        // battery warning A
    r[71] = 1;        // TQ-205: battery very low; TQ-226: channel 0 measurement error
    r[136 + 7] = 1;   // low alarm of channel 0 enabled, and on now
    r[25] = 1;
    r[70] = 1;        // TQ-205: clock error; TQ-226: battery very low
    wxString text;
    EXPECT_EQ(5, Tq205Status(k_tq205_model, r).GetStatusMessages(text));
    EXPECT_EQ(wxString::FromUTF8("TRYB SERWISOWY\r\nSłaba bateria.\r\nBardzo słaba bateria.\r\n"
                                 "Temperatura - Alarm dolny.\r\n"
                                 "Błąd ustawień zegara, wystąpił reset urządzenia."),
              text);
    EXPECT_EQ(4, Tq205Status(k_tq226_model, r).GetStatusMessages(text));
    EXPECT_EQ(wxString::FromUTF8("Słaba bateria.\r\nBardzo słaba bateria.\r\nTemperatura - Alarm dolny.\r\n"
                                 "Temperatura - Błąd pomiaru."),
              text);
    // A record not read yet says nothing.
    r[134] = 0;
    EXPECT_EQ(0, Tq205Status(k_tq205_model, r).GetStatusMessages(text));
    EXPECT_TRUE(text.empty());
}

TEST(Tq205Messages, AlarmsAndErrorsByModel) {
    Tq205Record r = ValidRecord({1});
    r[67] = 1;  // TQ-205: user data write error; TQ-226: history write error
    EXPECT_TRUE(Tq205Status(k_tq205_model, r).HasAlarmsOrErrors());
    EXPECT_TRUE(Tq205Status(k_tq226_model, r).HasAlarmsOrErrors());
    r[67] = 0;
    r[71] = 1;  // TQ-226: a measurement error only
    EXPECT_TRUE(Tq205Status(k_tq205_model, r).HasAlarmsOrErrors());
    EXPECT_FALSE(Tq205Status(k_tq226_model, r).HasAlarmsOrErrors());
    r[71] = 0;
    r[62] = 1;  // TQ-205 battery warning B counts for the battery question
    EXPECT_TRUE(Tq205Status(k_tq205_model, r).IsBatteryLow());
    EXPECT_FALSE(Tq205Status(k_tq226_model, r).IsBatteryLow());
    r[61] = 1;
    EXPECT_FALSE(Tq205Status(k_tq205_model, r).IsBatteryLow());
}

// The nudge toward an update comes only with an image of the maker's
// installed: never toward the build's placeholder.
TEST(Tq205Messages, NewerFirmwareOnlyWithAnImageToLoad) {
    TempFolder folder;
    folder.Write("test.txt", TestFirmwareText());
    folder.Write("placeholder.txt", PlaceholderFirmwareText());
    Tq205Record r = ValidRecord({1});
    PutU16(r, 2, 1);
    PutU16(r, 6, 1);
    r[8] = 1;  // 1.0.1 build 1: old on a TQ-205
    const Tq205Status old(k_tq205_model, r);
    ASSERT_FALSE(old.IsFirmwareCurrent());
    const wxString newer = LoadString(503);
    wxString text;
    {
        FirmwareProfile profile(folder / "test.txt", "");
        old.GetStatusMessages(text);
        EXPECT_EQ(newer, text);
    }
    for (const std::string &image : {folder / "placeholder.txt", folder / "none.txt"}) {
        SCOPED_TRACE(image);
        FirmwareProfile profile(image, "");
        old.GetStatusMessages(text);
        // Without an installed file, the image built in decides.
        const bool offered = image == folder / "none.txt" && !QVX_TQ205_PLACEHOLDER;
        EXPECT_EQ(offered, text == newer) << text;
    }
}
