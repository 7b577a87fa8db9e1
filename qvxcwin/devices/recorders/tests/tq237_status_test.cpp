// The TQ-237 and TQ-423 read from their status records without a window:
// memory texts, channel names, input states, alarm lookups, status lines.
#include <gtest/gtest.h>

#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/recorders/Tq237Status.h"
#include "qvxcwin/devices/recorders/tests/firmware_test_util.h"
#include "qvxcwin/devices/recorders/tests/tq237_test_util.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// Checks the Polish texts, states and lookups that a Tq237Status derives from a raw status record
// of either recorder model. Tests start from a zeroed record with its valid byte set, write fields
// at byte offsets through the chaining setters of Tq237Bytes, then build a status and compare what
// it reports. Later writes add to the same bytes, so within a test the order of the steps matters
// and an earlier field stays set until it is overwritten. Expected texts are UTF-8 literals, which
// this helper turns into wxString for the comparison.
wxString U(const char *text) { return wxString::FromUTF8(text); }

class Tq237StatusTest : public ::testing::Test {
protected:
    // The expected numbers use a decimal comma, as in "45,6%", so the separator is fixed here for
    // the length of each test.
    TestFormatOptions options_{','};
};

TEST_F(Tq237StatusTest, MemoryTextOfBothTwins) {
    struct Case {
        uint16_t fill;
        bool logging;
        uint16_t interval;
        bool overwrite;
        const char *text;
    };
    // Fill is in tenths of a percent and the interval in seconds: 456 gives "45,6%" and 5400 gives
    // "1 h 30 min". An interval of 0 leaves nothing after "interwał:". With logging off, the
    // interval and the overwrite mode are left out of the text.
    const Case cases[] = {
        {456, true, 5400, true, "45,6%, interwał: 1 h 30 min, z nadpisywaniem"},
        {0, true, 3600, false, "0,0%, interwał: 1 h, bez nadpisywania"},
        {1000, true, 0, true, "100,0%, interwał:, z nadpisywaniem"},
        {7, true, 61, false, "0,7%, interwał: 1 min 1 s, bez nadpisywania"},
        {12, false, 60, true, "1,2%, rejestracja wyłączona"},
    };
    for (const Tq237Model *model : {&k_tq237_model, &k_tq423_model}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text);
            Tq237Bytes b(*model);
            // Only the offset of the fill differs between the models, so it comes from the model;
            // offsets 8, 10 and 12 serve both.
            b.U16(model->records, c.fill).U8(8, c.logging).U16(10, c.interval).U8(12, c.overwrite);
            EXPECT_EQ(U(c.text), b.Status().GetMemoryText());
        }
    }
}

TEST_F(Tq237StatusTest, MemoryStateAndTexts) {
    Tq237Bytes b(k_tq237_model);
    EXPECT_EQ(k_tq237_empty, b.Status().GetMemoryState());
    EXPECT_EQ(U("pamięć rejestracji jest pusta"), b.Status().GetMemoryStateText());
    EXPECT_FALSE(b.Status().IsMemoryInUse());
    b.U16(278, 3);
    EXPECT_EQ(k_tq237_stopped, b.Status().GetMemoryState());
    EXPECT_EQ(U("rejestracja wyłączona"), b.Status().GetMemoryStateText());
    // The logging flag outranks the record count: with no records yet the state is logging, not
    // empty.
    b.U16(278, 0).U8(8, 1);
    EXPECT_EQ(k_tq237_logging, b.Status().GetMemoryState());
    EXPECT_EQ(U("trwa rejestracja"), b.Status().GetMemoryStateText());
    EXPECT_TRUE(b.Status().IsMemoryInUse());
    // The TQ-423 counts its records at 398.
    Tq237Bytes hub(k_tq423_model);
    // Offset 278 is the panel's count, so writing it must leave the hub's memory empty.
    hub.U16(278, 3);
    EXPECT_EQ(k_tq237_empty, hub.Status().GetMemoryState());
    hub.U16(398, 3);
    EXPECT_EQ(k_tq237_stopped, hub.Status().GetMemoryState());
}

TEST_F(Tq237StatusTest, ReadProgressOnlyWhileTheServerCopies) {
    Tq237Bytes b(k_tq237_model);
    b.U16(472, 37);
    EXPECT_EQ(wxString(), b.Status().GetReadProgressText());
    b.U8(484, 1);
    EXPECT_EQ(U("Odczyt pamięci rejestracji: 37 %"), b.Status().GetReadProgressText());
    // A progress of 0 gives no text even while the copy flag at 484 is still set.
    b.U16(472, 0);
    EXPECT_EQ(wxString(), b.Status().GetReadProgressText());
    // The range needs a valid cache with a record and a first time.
    b.U16(474, 1).U32(476, 1700000000).U32(480, 1700003600);
    // Only the start of the text is compared, so the formatting of the two times is not covered
    // here.
    EXPECT_TRUE(b.Status().GetLogRangeText().StartsWith("Od "));
    b.U32(476, 0);
    EXPECT_EQ(wxString(), b.Status().GetLogRangeText());
}

TEST_F(Tq237StatusTest, Tq237ChannelNames) {
    const Tq237Status s = Tq237Bytes(k_tq237_model).Status();
    // The flags after the channel ask, in order, for the short name, a lower-case first letter,
    // the input's name in front, and the high-resolution mark.
    EXPECT_EQ(U("Temperatura 1"), s.GetChannelName(0, false, false, false, false));
    EXPECT_EQ(U("Temperatura 2 HI"), s.GetChannelName(1, false, false, false, true));
    EXPECT_EQ(U("T1 HI"), s.GetChannelName(0, true, false, false, true));
    EXPECT_EQ(U("temperatura 1"), s.GetChannelName(0, false, true, false, false));
    // The high resolution is the temperatures' only.
    EXPECT_EQ(U("Wilgotność"), s.GetChannelName(2, false, false, false, true));
    // The lower-case flag leaves a short name alone: "RH" stays in capitals.
    EXPECT_EQ(U("RH"), s.GetChannelName(2, true, true, false, true));
    EXPECT_EQ(U("P"), s.GetChannelName(3, true, false, false, false));
    // The panel has channels 0 to 3; an index past them gives "?" instead of failing.
    EXPECT_EQ(U("?"), s.GetChannelName(4, false, false, false, false));
}

TEST_F(Tq237StatusTest, HubChannelNamesFollowTheAttachedDevices) {
    Tq237Bytes b(k_tq423_model);
    // Each hub input owns eight channels. The device code of input 1 is at 504, and channel n has
    // its kind at 620 + 4 * n, so this makes channel 2 the third measurement of input 1, a
    // temperature.
    b.U32(504, 20).U32(620 + 4 * 2, 6);
    const Tq237Status s = b.Status();
    EXPECT_EQ(U("Wejście 1, Temperatura 3"), s.GetChannelName(2, false, false, true, false));
    EXPECT_EQ(U("T3"), s.GetChannelName(2, true, false, false, false));
    EXPECT_EQ(U("T HI3"), s.GetChannelName(2, true, false, false, true));
    // Only the first letter of the whole name.
    EXPECT_EQ(U("wejście 1, Temperatura 3"), s.GetChannelName(2, false, true, true, false));
    // Code 0 keeps "Pomiar %d", codes above 24 are unknown.
    EXPECT_EQ(U("Pomiar 2"), s.GetChannelName(1, false, false, false, false));
    Tq237Bytes odd(k_tq423_model);
    // Channel 9 is 8 + 1, the second measurement of input 2, hence "Wejście 2" in the name.
    odd.U32(620 + 4 * 9, 25);
    EXPECT_EQ(U("Wejście 2, ?"), odd.Status().GetChannelName(9, false, false, true, false));
}

TEST_F(Tq237StatusTest, InputStates) {
    Tq237Bytes b(k_tq423_model);
    // Input 1: a TQ-404 with two temperatures, the unit once at the end.
    b.U32(504, 16).U32(620, 6).U32(624, 6).U32(524, 2150).U32(528, static_cast<uint32_t>(-50));
    // Input 2: no probe.
    b.U32(508, 251);
    // Input 3: a TQ-403 with humidity and temperature, each with its unit;
    // the temperature in error.
    b.U32(512, 10).U32(620 + 64, 5).U32(620 + 68, 6).U32(524 + 64, 455).U32(716 + 68, 1);
    const Tq237Status s = b.Status();
    // Starts as true so that the first EXPECT_FALSE proves the call writes the flag even when
    // there is no fault.
    bool fault = true;
    EXPECT_EQ(U("T1: 21,50, T2: -0,50°C"), Tq423InputStateText(s, 0, &fault));
    EXPECT_FALSE(fault);
    EXPECT_EQ(U("brak sondy"), Tq423InputStateText(s, 1, &fault));
    EXPECT_TRUE(fault);
    // A channel in error is dropped from the text, and the input is no fault while another channel
    // still reads.
    EXPECT_EQ(U("RH: 45,5%"), Tq423InputStateText(s, 2, &fault));
    EXPECT_FALSE(fault);
    // Only channels in error: the error text.
    b.U32(716 + 64, 1);
    EXPECT_EQ(U("błąd pomiaru"), Tq423InputStateText(b.Status(), 2, &fault));
    b.U32(512, 0).U32(620 + 64, 0).U32(620 + 68, 0).U32(716 + 64, 0).U32(716 + 68, 0);
    EXPECT_EQ(U("wyłączona"), Tq423InputStateText(b.Status(), 2, &fault));
    EXPECT_FALSE(fault);
    wxString lines;
    b.U16(832, 2010);
    b.Status().GetStatusMessages(lines);
    EXPECT_EQ(U("Wejście 2 - Brak sondy"), lines);
}

TEST_F(Tq237StatusTest, StatusLinesOfThePanel) {
    // An image of the maker's installed: old firmware is told.
    TempFolder images;
    images.Write("tq237.txt", TestFirmwareText());
    images.Write("placeholder.txt", PlaceholderFirmwareText());
    FirmwareProfile profile("", "");
    profile.With("TQ237", images / "tq237.txt");
    Tq237Bytes b(k_tq237_model);
    // The panel keeps its firmware version at 444, the hub at 832.
    b.U16(444, 199);
    wxString lines;
    EXPECT_EQ(0, b.Status().GetStatusMessages(lines));
    EXPECT_EQ(U("Dostępne jest nowsze oprogramowanie urządzenia.\nW programie RORIZI należy wybrać z menu "
                "'Aktualizacja oprogramowania urządzenia'."),
              lines);
    // With only a placeholder there is no update to offer.
    profile.With("TQ237", images / "placeholder.txt");
    // The same string is passed again with the old message in it; the call must replace its
    // contents, not append to them.
    EXPECT_EQ(0, b.Status().GetStatusMessages(lines));
    EXPECT_EQ(wxString(), lines);
    b.U16(444, 200).U8(420, 1).U8(417, 1).U8(324, 1).U8(341, 1);
    EXPECT_EQ(1, b.Status().GetStatusMessages(lines));
    EXPECT_EQ(U("TRYB SERWISOWY\r\nSłaba bateria.\r\nTemperatura 1 - Alarm dolny.\r\nTemperatura 2 - Błąd pomiaru."),
              lines);
    EXPECT_TRUE(b.Status().HasActiveAlarms());
    EXPECT_EQ(2, b.Status().GetAlarmState());
    // A record that is not valid says nothing.
    b.U8(468, 0);
    // The alarm and error bytes are still set, so clearing the valid byte alone has to silence
    // them.
    EXPECT_EQ(0, b.Status().GetStatusMessages(lines));
    EXPECT_EQ(wxString(), lines);
    EXPECT_FALSE(b.Status().HasActiveAlarms());
}

TEST_F(Tq237StatusTest, HubStatusLines) {
    Tq237Bytes b(k_tq423_model);
    // Alarm bytes at 447 go by channel and those at 498 by input. Input 3 has device code 0,
    // meaning switched off, so its alarm is told as one set on a disabled input.
    b.U16(832, 2010).U8(818, 1).U32(504, 16).U32(620 + 4, 6).U8(447 + 1, 1).U8(498 + 2, 1);
    wxString lines;
    // The result stays 0 although an alarm is active; HasActiveAlarms has to be asked for that.
    EXPECT_EQ(0, b.Status().GetStatusMessages(lines));
    EXPECT_EQ(U("Brak napięcia 12V.\r\nWejście 1, Temperatura 2 - Alarm górny.\r\n"
                "Wejście 3 - Alarm ustawiony jest na wyłącznym wejściu"),
              lines);
    EXPECT_TRUE(b.Status().HasActiveAlarms());
}

TEST_F(Tq237StatusTest, PanelAlarmLookups) {
    Tq237Bytes b(k_tq237_model);
    b.U8(84, 1);
    // Kind 255 marks a row of no channel. A zeroed row would carry kind 0, which is the first
    // temperature.
    for (int row = 0; row < 15; row++) b.Alarm(row, 255, 0, false, 0, false);
    b.Alarm(0, 0, 0, false, 3000).Alarm(1, 0, 0, false, 2500).Alarm(2, 0, 0, false, 2500);
    b.Alarm(3, 0, 0, true, 1000).Alarm(4, 0, 0, true, 500).Alarm(5, 0, 0, true, 900, false);
    // A row of no channel never matches.
    b.Alarm(6, 255, 0, false, 100);
    const Tq237Status s = b.Status();
    // The second argument picks upper or lower alarms. The third picks the threshold a changing
    // reading reaches first when true, and the one it reaches last when false: 2500 or 3000 going
    // up, 1000 or 500 going down.
    EXPECT_EQ(1, s.FindAlarm(0, true, true));  // smallest upper, the first of equals
    EXPECT_EQ(0, s.FindAlarm(0, true, false));
    EXPECT_EQ(3, s.FindAlarm(0, false, true));  // largest lower
    EXPECT_EQ(4, s.FindAlarm(0, false, false));
    EXPECT_EQ(-1, s.FindAlarm(1, true, true));
    EXPECT_EQ(-1, s.FindAlarm(4, true, true));
    b.U8(84, 0);
    EXPECT_EQ(-1, b.Status().FindAlarm(0, true, true));
}

TEST_F(Tq237StatusTest, HubAlarmLookupsMatchInputAndKind) {
    Tq237Bytes b(k_tq423_model);
    // Input 2 holds a TQ-404 of code 16: its channel 1 has alarm kind 2.
    b.U8(96, 1).U32(508, 16).U16(832, 1891);
    // Channel 9 is position 1 on input index 1. Row 0 has the right kind on the wrong input and
    // row 1 the wrong kind; rows 2 and 3 match, and 200 is reached before 300.
    b.Alarm(0, 2, 0, false, 100).Alarm(1, 1, 1, false, 100).Alarm(2, 2, 1, false, 300).Alarm(3, 2, 1, false, 200);
    EXPECT_EQ(3, b.Status().FindAlarm(9, true, true));
    EXPECT_EQ(2, b.Status().FindAlarm(9, true, false));
    // A channel whose kind is not set matches no row, not even kind 0's.
    b.Alarm(4, 0, 1, false, 100);
    EXPECT_EQ(-1, b.Status().FindAlarm(12, true, true));
    // Firmware 1890 knows no alarm rows.
    b.U16(832, 1890);
    EXPECT_EQ(-1, b.Status().FindAlarm(9, true, true));
    EXPECT_TRUE(b.Status().IsAlarmFirmwareOld());
}

TEST_F(Tq237StatusTest, HubChannelKindsOfAttachedDevices) {
    EXPECT_EQ(2, Tq423ChannelKind(16, 1));
    EXPECT_EQ(-1, Tq423ChannelKind(16, 2));
    EXPECT_EQ(4, Tq423ChannelKind(21, 3));  // a TQ-404 of code 21: temperatures 1..7
    EXPECT_EQ(13, Tq423ChannelKind(77, 2));
    EXPECT_EQ(18, Tq423ChannelKind(110, 0));
    EXPECT_EQ(24, Tq423ChannelKind(53, 1));
    EXPECT_EQ(23, Tq423ChannelKind(74, 1));
    EXPECT_EQ(28, Tq423ChannelKind(114, 2));
    EXPECT_EQ(-1, Tq423ChannelKind(250, 0));
    EXPECT_EQ(-1, Tq423ChannelKind(115, 0));
    // Positions on an input run from 0 to 7, so 8 has no kind whatever the device.
    EXPECT_EQ(-1, Tq423ChannelKind(16, 8));
    EXPECT_EQ(U("TQ-404 nr 1234"), Tq423DeviceModelName(16, 1234, true));
    // The serial number is passed here too, but a plain resistance input is named without it.
    EXPECT_EQ(U("rezystancja"), Tq423DeviceModelName(2, 1234, true));
    EXPECT_EQ(U("TQ306"), Tq423DeviceModelName(251, 1234, true));
    EXPECT_EQ(wxString(), Tq423DeviceModelName(200, 1234, true));
}

}  // namespace
