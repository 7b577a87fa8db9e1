// The TQ-226's mission form without a window: its threshold ranges and
// messages, its interval, delay, moment and description checks, the rows
// of its channel kinds and what it remembers for the next mission.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "common/cfg_tree.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/devices/recorders/tests/mission_form_fixture.h"

namespace {

// Drives the mission form through its field texts and values and reads the result out of the
// settings block by byte offset. ToFields carries the block into the edits; Apply checks the edits
// and carries them back, returning an error that names the message, field and icon when it
// refuses. Per channel ch the block holds the lower and upper enable bytes at 7 + ch and 15 + ch,
// and the 16-bit thresholds at 36 + 2 * ch and 52 + 2 * ch. Minutes to the start are at 28,
// minutes from start to end at 32, the description from 68. A forced mode follows OnModeChanged,
// so tests call it after setting a choice.
constexpr int64_t k_now = k_mission_now;

class Tq226Form : public MissionFormTest {
protected:
    // The position in the list is the channel number and the value its kind, with 0 for a channel
    // that is not there. The serial number 4711 is the one the caption test expects to find in the
    // title.
    static std::unique_ptr<Tq205MissionForm> Make(std::initializer_list<uint8_t> kinds) {
        return MakeForm(kinds, k_tq226_model, 4711);
    }
};

}  // namespace

// With the kinds 1 to 8 in order, channel c has kind c + 1, so the channel column of the tables
// also picks the kind, its scale and its message.
TEST_F(Tq226Form, ThresholdRangesAndMessages) {
    auto form = Make({1, 2, 3, 4, 5, 6, 7, 8});
    const struct {
        int channel;
        const char *text;
        unsigned message;  // 0: accepted
        // In the kind's own unit, rounded half away from zero: 0,125 is 12.5 hundredths and gives
        // 13, -0.125 gives -13, and 1013,25 hPa is 10132.5 tenths and gives 10133. Comma and point
        // are both decimal signs, and blanks around the number are ignored.
        int16_t stored;
    } cases[] = {
        // Temperature in hundredths: -100 ... 260.
        {0, "-0,05", 0, -5}, {0, "260", 0, 26000}, {0, "260,01", 79, 0}, {0, "-100", 0, -10000},
        {0, "-100,01", 79, 0}, {0, "0,125", 0, 13}, {0, "-0.125", 0, -13},
        // Temperature in tenths: -200 ... 550.
        {1, "550", 0, 5500}, {1, "550,1", 80, 0}, {1, "-200", 0, -2000}, {1, "-200.1", 80, 0}, {1, "+12.5", 0, 125},
        // Humidity: 0 ... 100; nothing typed reads as 0.
        {2, "1,5", 0, 15}, {2, "1.5", 0, 15}, {2, "100", 0, 1000}, {2, "100,05", 81, 0}, {2, "-0,1", 81, 0},
        {2, "", 0, 0}, {2, " 1013,25 ", 81, 0},
        // Pressure: 0 ... 2000.
        {3, "2000", 0, 20000}, {3, "2000,1", 82, 0}, {3, "-1", 82, 0}, {3, " 1013,25 ", 0, 10133},
        // Light: 0.05 ... 208896 lux, nothing typed is below the range.
        {4, "0,04", 83, 0}, {4, "-1", 83, 0}, {4, "", 83, 0}, {4, "208896,001", 83, 0},
        // Acceleration, each axis: -200 ... 200.
        {5, "-200", 0, -2000}, {5, "200,1", 396, 0}, {5, "1,25", 0, 13}, {5, "-1,25", 0, -13},
        {6, "200", 0, 2000}, {6, "-200,05", 396, 0}, {7, "0", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channel << " '" << c.text << "'");
        int16_t value = 0;
        // The third argument is the field number that a refusal has to hand back, which is how the
        // caller knows what edit to focus.
        const auto error = form->ParseThreshold(wxString::FromUTF8(c.text), c.channel, 1, &value);
        EXPECT_EQ(c.message, Message(error));
        if (c.message == 0) {
            EXPECT_FALSE(error.has_value());
            EXPECT_EQ(c.stored, value);
        } else if (error) {
            // Shown with the OK button alone; the refused edit is named
            // and takes the focus.
            EXPECT_EQ(1, error->field);
            EXPECT_FALSE(error->field_name.empty());
            EXPECT_EQ(wxICON_NONE, error->icon);
        }
    }
    // Anything but a number is refused with the range message too, but its
    // field takes the focus: a typo never becomes a threshold.
    const struct {
        // Several of these would pass if only the start of the text were read: 7,25 and 1013,25
        // are in range, and 2e2 would be 200 lux. A nan would also slip through plain comparisons
        // with the limits, since they are false for it.
        int channel;
        const char *text;
        unsigned message;
    } garbage[] = {{2, "abc", 81}, {2, "  7,25xyz", 81}, {3, " 1013,25 hPa", 82}, {4, "1e9", 83}, {4, "2e2", 83},
                   {7, "nan", 396}, {0, "12,5.7", 79}, {1, "1x", 80}};
    for (const auto &g : garbage) {
        SCOPED_TRACE(g.text);
        int16_t value = 0;
        const auto error = form->ParseThreshold(wxString::FromUTF8(g.text), g.channel, 7, &value);
        // Has to stop the test on failure, because the next lines read through the error.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(g.message, error->message_id);
        EXPECT_EQ(7, error->field);
    }
    // The light's edges as codes: 0.05 lux is the smallest code, 208896 the
    // largest.
    const struct {
        const char *text;
        // In thousandths of a lux, so 6,4 becomes 6400. Just under the edge, 0.0495 is still
        // accepted and comes out as 50, while 0,04 in the first table is refused.
        int32_t level;
    } lights[] = {{"0,05", 50}, {"0.0495", 50}, {"208896", 208896000}, {"6,4", 6400}};
    for (const auto &l : lights) {
        SCOPED_TRACE(l.text);
        int16_t code = 0;
        ASSERT_FALSE(form->ParseThreshold(l.text, 4, 1, &code).has_value());
        // A light threshold shares the signed 16-bit slot of the other kinds but holds an unsigned
        // code, so it is turned back to unsigned before decoding. Comparing decoded levels keeps
        // the test free of the code's bit layout.
        EXPECT_EQ(l.level, Tq205DecodeLightLevel(static_cast<uint16_t>(code)));
    }
}

TEST_F(Tq226Form, MessageTexts) {
    // The ranges quoted here are the limits that ThresholdRangesAndMessages probes for the same
    // numbers, so a changed limit needs both tables changed. The %d of 5297 is filled with the
    // serial number for the caption.
    const struct {
        unsigned id;
        const char *text;
    } texts[] = {
        {79, "Progi temperatury powinny zawierać się w przedziale od -100 do 260 C"},
        {80, "Progi temperatury powinny zawierać się w przedziale od -200 do 550 C"},
        {81, "Progi wilgotności powinny zawierać się w przedziale od 0 do 100 %"},
        {82, "Progi ciśnienia powinny zawierać się w przedziale od 0 do 2000 hPa"},
        {83, "Progi natężenia oświetlenia powinny zawierać się w przedziale od 0,05 do 208896 Lux"},
        {396, "Progi przyspieszenia powinny zawierać się w przedziale od -200 do 200 g"},
        {391, "Nieprawidłowy czas trwania rejestracji"},
        {392, "Nieprawidłowy czas opóźnienia rozpoczęcia rejestracji"},
        {1944, "Czas startu wcześniejszy niż czas aktualny !"},
        {1947, "Czas zakończenia rejestracji wcześniejszy niż czas startu !"},
        {5297, "TQ-226 nr %d - start rejestracji"},
    };
    // The literals are UTF-8 and are converted explicitly, as a plain conversion would go by the
    // locale and could spoil the Polish letters.
    for (const auto &t : texts) EXPECT_EQ(wxString::FromUTF8(t.text), LoadString(t.id)) << t.id;
}

TEST_F(Tq226Form, OkChecksInOrder) {
    // The start limits count from the device's clock, not from the k_now given to Apply. The 30 s
    // matter at the edge: the start 65536 minutes after the device's now is only 65535.5 minutes
    // after k_now and could pass if the offset were ignored.
    const int64_t device_now = k_now - 30;  // the device runs 30 s behind
    using F = Tq205MissionForm;
    // The defaults form a mission that Apply accepts, so a case names just what it changes and a
    // refusal can be traced to that.
    const struct Case {
        const char *name;
        const char *interval = "10";
        const char *alarm_delay = "0";
        int start_mode = 0;
        // In the case past 32 bits, 4294967297 is 2^32 + 1, which would turn into an acceptable
        // delay of 1 if it were cut to 32 bits.
        const char *start_delay = "0";
        // The latest start, 3932100 s, is 65535 minutes, the largest count 16 bits can hold;
        // 3932160 s is 65536 minutes and is refused. A start equal to the device's now, offset 0,
        // is refused as well.
        int64_t start_at = 0;  // from the device's now
        int stop_mode = 0;
        const char *duration = "0";
        int64_t stop_at = 0;  // from the start
        bool refused = false;
        // Here 0 means that the number is not compared, unlike in the threshold table, where it
        // means accepted.
        unsigned message = 0;
        // Compared for every refusal; 0 stands for a refusal that names no edit, as with the start
        // and end moments.
        int field = 0;
        const char *text = nullptr;  // the whole message, when it has arguments
        bool latest = false;         // the message names the latest start
    } cases[] = {
        {.name = "interval 0", .interval = "0", .refused = true, .field = F::kInterval,
         .text = "Niepoprawna wartość okresu rejestracji danych\n\nDopuszczalny zakres to 1-255 minut"},
        {.name = "interval 256", .interval = "256", .refused = true, .field = F::kInterval},
        {.name = "interval not a number", .interval = "x", .refused = true, .field = F::kInterval},
        {.name = "interval 255, alarm delay 255", .interval = "255", .alarm_delay = "255"},
        {.name = "alarm delay 256", .alarm_delay = "256", .refused = true, .field = F::kAlarmDelay,
         .text = "Niepoprawna wartość opóźnienia alarmowania.\n\nDopuszczalny zakres to 0-255 minut"},
        {.name = "start delay 0", .start_mode = 1, .refused = true, .message = 392, .field = F::kStartDelay},
        {.name = "start delay negative", .start_mode = 1, .start_delay = "-5", .refused = true, .message = 392,
         .field = F::kStartDelay},
        {.name = "start delay past 32 bits", .start_mode = 1, .start_delay = "4294967297", .refused = true,
         .message = 392, .field = F::kStartDelay},
        {.name = "start delay 1", .start_mode = 1, .start_delay = "1"},
        {.name = "start now", .start_mode = 2, .refused = true, .message = 1944},
        {.name = "start at the latest", .start_mode = 2, .start_at = 3932100},
        {.name = "start a minute later", .start_mode = 2, .start_at = 3932160, .refused = true, .latest = true},
        {.name = "duration 0", .stop_mode = 1, .refused = true, .message = 391, .field = F::kDuration},
        {.name = "end at the start", .start_mode = 2, .start_at = 600, .stop_mode = 2, .refused = true,
         .message = 1947},
        {.name = "end a minute after a delayed start", .start_mode = 1, .start_delay = "5", .stop_mode = 2,
         .stop_at = 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto form = Make({1});
        // Seconds the device is behind: Apply receives k_now and has to arrive at device_now by
        // itself.
        form->m_clockOffset = 30;
        form->SetText(F::kInterval, c.interval);
        form->SetText(F::kAlarmDelay, c.alarm_delay);
        form->SetText(F::kStartDelay, c.start_delay);
        form->SetText(F::kDuration, c.duration);
        form->SetValue(F::kStartMode, c.start_mode);
        form->SetValue(F::kStopMode, c.stop_mode);
        form->OnModeChanged();
        form->m_startTime = device_now + c.start_at;
        // With a delayed start the end is measured from the moment the delay leads to. For a delay
        // of 5 and stop_at 60, the start is device_now + 300 and the end device_now + 360.
        const int64_t start = c.start_mode == 1 ? device_now + atoi(c.start_delay) * 60 : form->m_startTime;
        form->m_stopTime = start + c.stop_at;
        const auto error = form->Apply(k_now);
        // Prints the refusal's text when the outcome differs from the expected one, and ends the
        // test there, so the code below the continue has an error to read.
        ASSERT_EQ(c.refused, error.has_value()) << (error ? error->Text() : wxString());
        if (!error) continue;
        EXPECT_EQ(c.field, error->field);
        EXPECT_EQ(wxICON_WARNING, error->icon);
        if (c.message != 0) {
            EXPECT_EQ(c.message, error->message_id);
        }
        if (c.text != nullptr) {
            EXPECT_EQ(wxString::FromUTF8(c.text), error->Text());
        }
        if (c.latest) {
            wxString latest;
            // Built with the form's kind of formatter from the expected moment, so the check fixes
            // the moment named and not the date format in force.
            FormatDateTimeMinutes(latest, device_now + 3932100);
            EXPECT_EQ(wxString::FromUTF8("Czas startu przekracza dopuszczalne opóźnienie !\n\nW chwili obecnej "
                                         "najpóźniejszy dopuszczalny czas startu to\n") +
                          latest,
                      error->Text());
        }
    }
}

TEST_F(Tq226Form, DelaysAndMomentsAsMinutes) {
    auto form = Make({1});
    form->m_clockOffset = 30;
    const int64_t device_now = k_now - 30;
    SetModes(*form, 2, 2);
    form->m_startTime = device_now + 3932100;
    // 5459 s after the start: the end is stored relative to the start, and the 59 spare seconds
    // are dropped, which leaves 90.
    form->m_stopTime = form->m_startTime + 90 * 60 + 59;
    ASSERT_FALSE(form->Apply(k_now).has_value());
    // 3932100 / 60, counted from the device's clock.
    EXPECT_EQ(65535u, form->U32(28));
    EXPECT_EQ(90u, form->U32(32));
    // Now and not set: no delays, whatever the edits hold.
    form->SetText(Tq205MissionForm::kStartDelay, "7");
    form->SetText(Tq205MissionForm::kDuration, "8");
    SetModes(*form, 0, 0);
    ASSERT_FALSE(form->Apply(k_now).has_value());
    EXPECT_EQ(0u, form->U32(28));
    EXPECT_EQ(0u, form->U32(32));
    // The 7 and 8 typed before are still in the edits, as the refused use of them in mode 0 did
    // not clear them. Mode 1 now takes them over.
    SetModes(*form, 1, 1);
    ASSERT_FALSE(form->Apply(k_now).has_value());
    EXPECT_EQ(7u, form->U32(28));
    EXPECT_EQ(8u, form->U32(32));
}

TEST_F(Tq226Form, StartByKeyRulesOutSetTimes) {
    auto form = Make({1});
    // Both ends begin at a set time, so the resets below are real changes and not values that were
    // there from the start.
    SetModes(*form, 2, 2);
    EXPECT_TRUE(form->GetEnables().start_pickers);
    EXPECT_TRUE(form->GetEnables().stop_pickers);
    form->SetValue(Tq205MissionForm::kStartKey, 1);
    form->OnModeChanged();
    EXPECT_EQ(0, form->m_startMode);
    EXPECT_EQ(0, form->m_stopMode);
    // The control's value has to follow the member, or the dialog would go on showing a choice
    // that no longer holds.
    EXPECT_EQ(0, form->Value(Tq205MissionForm::kStopMode));
    EXPECT_FALSE(form->GetEnables().start_at_time);
    EXPECT_FALSE(form->GetEnables().stop_at_time);
    EXPECT_FALSE(form->GetEnables().start_pickers);
}

TEST_F(Tq226Form, RowsByKind) {
    // Channel 3 has no sensor and channel 4 has a kind outside 1 to 8; both sit among known kinds
    // to show that the rows after them keep their places.
    auto form = Make({1, 5, 6, 0, 9, 3});
    // Raw values in the unit of the kind: 2550 hundredths of a degree for channel 0 and, below,
    // -15 tenths of a g for channel 2. The light's two thresholds on channel 1 take the smallest
    // and the largest code.
    form->SetS16(36, 2550);
    form->SetS16(36 + 2, static_cast<int16_t>(Tq205EncodeLightLevel(50)));
    // Channel 4 is the unknown kind. Its threshold and, below, its enable byte get values other
    // than 0, so that a reset would be noticed.
    form->SetS16(36 + 8, 77);
    form->SetS16(52 + 2, static_cast<int16_t>(Tq205EncodeLightLevel(208896000)));
    form->SetS16(36 + 4, -15);
    form->SetByte(7 + 4, 1);
    // Needed after writing the block directly: the rows' edits show the new values only once they
    // are carried over.
    form->ToFields();
    const struct {
        bool shown, low_shown, editable;
        const char *name, *unit;
    } rows[] = {
        {true, true, true, "Temperatura", "°C"},
        {true, true, true, "Natężenie oświetlenia", "Lux"},
        {true, true, true, "Przyspieszenie oś X", "g"},  // both thresholds
        {false, false, true, "", ""},
        {true, true, false, "Wejście 5", ""},  // a kind the TQ-226 does not know
        {true, true, true, "Wilgotność", "%"},
    };
    for (int ch = 0; ch < 6; ch++) {
        SCOPED_TRACE(ch);
        const Tq205MissionForm::Row row = form->GetRow(ch);
        EXPECT_EQ(rows[ch].shown, row.shown);
        EXPECT_EQ(rows[ch].low_shown, row.low_shown);
        // The table has no column for the upper threshold, which is expected wherever the row
        // itself is shown.
        EXPECT_EQ(rows[ch].shown, row.high_shown);
        EXPECT_EQ(rows[ch].editable, row.editable);
        EXPECT_EQ(wxString::FromUTF8(rows[ch].name), row.name);
        EXPECT_EQ(wxString::FromUTF8(rows[ch].unit), row.unit);
    }
    // The edits: the decimals of the kind, a blank on each side.
    EXPECT_EQ(wxString(" 25,50 "), form->Text(Tq205MissionForm::k_low_edits[0]));
    EXPECT_EQ(wxString(" 208896,000 "), form->Text(Tq205MissionForm::k_high_edits[1]));
    EXPECT_EQ(wxString(" -1,5 "), form->Text(Tq205MissionForm::k_low_edits[2]));
    // The 77 in the block is not displayed, since there is no scale to show it in.
    EXPECT_EQ(wxString(""), form->Text(Tq205MissionForm::k_low_edits[4]));
    // Shown texts come back unchanged.
    ASSERT_FALSE(form->Apply(k_now).has_value());
    EXPECT_EQ(2550, form->S16(36));
    EXPECT_EQ(208896000, Tq205DecodeLightLevel(static_cast<uint16_t>(form->S16(52 + 2))));
    EXPECT_EQ(-15, form->S16(36 + 4));
    // The unknown kind's thresholds and enables pass through as they were.
    EXPECT_EQ(1, form->Byte(7 + 4));
    // Even a text placed in this edit is ignored by Apply, which leaves the 77 in the block.
    form->SetText(Tq205MissionForm::k_low_edits[4], "12");
    ASSERT_FALSE(form->Apply(k_now).has_value());
    EXPECT_EQ(77, form->S16(36 + 8));
}

TEST_F(Tq226Form, EnabledThresholdMayBeEmpty) {
    auto form = Make({3});
    // Humidity is used because 0 is within its range, so an empty text is stored as 0 with its
    // enable kept. The same empty text on a light channel is refused with message 83.
    form->SetText(Tq205MissionForm::k_low_edits[0], "");
    form->SetValue(Tq205MissionForm::k_low_checks[0], 1);
    form->SetText(Tq205MissionForm::k_high_edits[0], "55,5");
    form->SetValue(Tq205MissionForm::k_high_checks[0], 1);
    ASSERT_FALSE(form->Apply(k_now).has_value());
    EXPECT_EQ(0, form->S16(36));
    EXPECT_EQ(555, form->S16(52));
    EXPECT_EQ(1, form->Byte(7));
    EXPECT_EQ(1, form->Byte(15));
}

TEST_F(Tq226Form, OneAccelerationValueDropsTheYAndZChannels) {
    // The Y and Z channels go by their own kinds, wherever they are.
    auto form = Make({8, 1, 6, 7});
    // Gives Y and Z thresholds and enables other than 0, so the zeros expected after Apply prove
    // that they were cleared.
    for (size_t ch : {0u, 3u}) {
        form->SetS16(36 + 2 * ch, -100);
        form->SetS16(52 + 2 * ch, 100);
        form->SetByte(7 + ch, 1);
        form->SetByte(15 + ch, 1);
    }
    // Byte 5 is the choice of one acceleration value; 0 keeps the three axes apart.
    form->SetByte(5, 0);
    form->ToFields();
    EXPECT_TRUE(form->GetRow(0).shown);
    EXPECT_TRUE(form->GetRow(3).shown);
    EXPECT_EQ(wxString::FromUTF8("Przyspieszenie oś X"), form->GetRow(2).name);
    form->SetValue(Tq205MissionForm::kAccMax, 1);
    form->OnModeChanged();
    EXPECT_FALSE(form->GetRow(0).shown);
    EXPECT_FALSE(form->GetRow(3).shown);
    EXPECT_TRUE(form->GetRow(1).shown);
    // The remaining channel loses its axis from the name, as it now stands for the single value.
    EXPECT_EQ(wxString("Przyspieszenie"), form->GetRow(2).name);
    ASSERT_FALSE(form->Apply(k_now).has_value());
    EXPECT_EQ(1, form->Byte(5));
    for (size_t ch : {0u, 3u}) {
        EXPECT_EQ(0, form->S16(36 + 2 * ch));
        EXPECT_EQ(0, form->S16(52 + 2 * ch));
        EXPECT_EQ(0, form->Byte(7 + ch));
        EXPECT_EQ(0, form->Byte(15 + ch));
    }
    // Without an acceleration channel the byte is always set.
    auto plain = Make({1});
    plain->SetValue(Tq205MissionForm::kAccMax, 0);
    plain->OnModeChanged();
    // Read without an Apply, and 1 although the choice was just set to 0.
    EXPECT_EQ(1, plain->Byte(5));
}

TEST_F(Tq226Form, DescriptionOf61Characters) {
    auto form = Make({1});
    EXPECT_EQ(wxString("TQ-226 nr 4711 - start rejestracji"), form->Caption());
    EXPECT_EQ(61, form->DescriptionLimit());
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 61"),
              form->Text(Tq205MissionForm::kDescriptionLeft));
    form->SetText(Tq205MissionForm::kDescription, "a\r\nb");
    form->OnDescriptionChanged();
    // The limit is in characters of the edit, where a line break takes two. One break raises it
    // from 61 to 62, while the count left treats the break as one: 61 - 3 = 58.
    EXPECT_EQ(62, form->DescriptionLimit());
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 58"),
              form->Text(Tq205MissionForm::kDescriptionLeft));
    // The description has 62 bytes, 68 to 129: 61 characters and the closing zero. Byte 130 is the
    // first one behind it.
    form->SetByte(130, 0xAA);  // past the description: left alone
    ASSERT_FALSE(form->Apply(k_now).has_value());
    EXPECT_EQ('a', form->Byte(68));
    // Stored as a single line feed; ToFields puts the carriage return back for the edit.
    EXPECT_EQ('\n', form->Byte(69));
    EXPECT_EQ('b', form->Byte(70));
    EXPECT_EQ(0, form->Byte(71));
    EXPECT_EQ(0xAA, form->Byte(130));
    form->ToFields();
    EXPECT_EQ(wxString("a\r\nb"), form->Text(Tq205MissionForm::kDescription));
    // All that the edit takes arrives.
    form->SetText(Tq205MissionForm::kDescription, wxString('x', 61));
    form->OnDescriptionChanged();
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 0"),
              form->Text(Tq205MissionForm::kDescriptionLeft));
    ASSERT_FALSE(form->Apply(k_now).has_value());
    EXPECT_EQ('x', form->Byte(68 + 60));
    // The closing zero is kept even at full length, in the last byte of the description.
    EXPECT_EQ(0, form->Byte(68 + 61));
    // Typed past the limit: cut, a line break counting once.
    form->SetText(Tq205MissionForm::kDescription, wxString('x', 61));
    // The result tells whether anything was cut, so exactly 61 characters give false and leave the
    // text alone.
    EXPECT_FALSE(form->ClipDescription());
    form->SetText(Tq205MissionForm::kDescription, wxString('x', 63));
    EXPECT_TRUE(form->ClipDescription());
    EXPECT_EQ(wxString('x', 61), form->Text(Tq205MissionForm::kDescription));
    // Counts as 1 + 1 + 60 = 62, one too many, so one x goes and 59 remain.
    form->SetText(Tq205MissionForm::kDescription, "a\r\n" + wxString('x', 60));
    EXPECT_TRUE(form->ClipDescription());
    EXPECT_EQ("a\r\n" + wxString('x', 59), form->Text(Tq205MissionForm::kDescription));
    // Far below the length limit, yet refused for its content, with the error icon in place of the
    // warning used for the times.
    form->SetText(Tq205MissionForm::kDescription, "50%");
    const auto error = form->Apply(k_now);
    EXPECT_EQ(273u, Message(error));
    EXPECT_EQ(wxICON_ERROR, error->icon);
}

TEST_F(Tq226Form, RememberedSettings) {
    ClientConfig config;
    const char *s = "TQ-226";
    // Nothing remembered yet: the defaults.
    {
        Tq205MissionForm form(k_tq226_model, k_now);
        // Bytes 0 and 5 start out opposite to their defaults, which shows that loading from an
        // empty configuration writes them and does not just leave them.
        form.SetByte(0, 1);
        form.SetByte(5, 0);
        form.LoadRemembered(config);
        const struct {
            size_t byte;
            int value;
        } defaults[] = {{3, 1}, {23, 1}, {1, 0}, {2, 0}, {0, 0}, {5, 1}, {6, 0}};
        for (const auto &d : defaults) EXPECT_EQ(d.value, form.Byte(d.byte)) << d.byte;
        EXPECT_EQ(0u, form.U32(28));
        EXPECT_EQ(0u, form.U32(32));
        EXPECT_EQ(0, form.m_startMode);
        EXPECT_EQ(0, form.m_stopMode);
        // A minute ahead, since a start at the current moment would be refused.
        EXPECT_EQ(k_now + 60, form.m_startTime);
    }
    // Most values differ from the defaults above, so a key that was not read would show. Rollover
    // goes to byte 3, sample_rate to 23, stop_key to 2, log_off_enable to 0, acc_one_param to 5
    // and signaling_when_enable to 6.
    const struct {
        const char *key;
        int value;
    } remembered[] = {{"rollover", 0},     {"sample_rate", 15}, {"start_delay", 30},    {"start_mode", 1},
                      {"stop_delay", 120}, {"stop_mode", 2},    {"start_key", 0},       {"stop_key", 1},
                      {"log_off_enable", 1}, {"acc_one_param", 0}, {"signaling_when_enable", 1}};
    for (const auto &r : remembered) config.SetInt(s, r.key, r.value);
    // Moments are kept as decimal text in seconds, unlike the other settings, which go in as
    // integers.
    cfg_set(config.tree(), s, "start_time", "1767229200");  // an hour ahead
    cfg_set(config.tree(), s, "stop_time", "1767225000");   // passed
    auto form = std::make_unique<Tq205MissionForm>(k_tq226_model, k_now);
    // The record has to be there before loading: without an acceleration channel byte 5 is always
    // 1, and the remembered 0 for acc_one_param would not show.
    form->m_status = ValidRecord({1, 6, 7, 8});
    form->LoadRemembered(config);
    EXPECT_EQ(0, form->Byte(3));
    EXPECT_EQ(15, form->Byte(23));
    EXPECT_EQ(30u, form->U32(28));
    EXPECT_EQ(1, form->m_startMode);
    EXPECT_EQ(120u, form->U32(32));
    EXPECT_EQ(2, form->m_stopMode);
    EXPECT_EQ(1, form->Byte(2));
    EXPECT_EQ(1, form->Byte(0));
    EXPECT_EQ(0, form->Byte(5));
    EXPECT_EQ(1, form->Byte(6));
    EXPECT_EQ(1767229200, form->m_startTime);
    // A remembered moment that has passed is replaced by a minute from now, while the one still
    // ahead was kept.
    EXPECT_EQ(k_now + 60, form->m_stopTime);

    // Stored back: the delays by their modes, the moments only for mode 2.
    form->ToFields();
    // In hundredths for the temperature of channel 0, giving -550, and in tenths for the Z axis of
    // channel 3, giving 25.
    form->SetText(Tq205MissionForm::k_low_edits[0], "-5,5");
    form->SetText(Tq205MissionForm::k_high_edits[3], "2,5");
    // The delayed start is 30 minutes away, so the end must be later than that: 1767225600 + 1800
    // + 7200 = 1767234600, the text expected below.
    form->m_stopTime = k_now + 30 * 60 + 7200;
    // Comes before storing, because the typed thresholds reach the block only through Apply.
    ASSERT_FALSE(form->Apply(k_now).has_value());
    ClientConfig after;
    form->StoreRemembered(after);
    EXPECT_EQ(30, after.GetInt(s, "start_delay", -1));
    // A null default makes a missing key visible: mode 1 leaves out the start moment, and mode 2
    // leaves out the stop delay.
    EXPECT_EQ(nullptr, after.GetStringAt("start_time", s, nullptr));
    EXPECT_EQ(nullptr, after.GetStringAt("stop_delay", s, nullptr));
    EXPECT_STREQ("1767234600", after.GetStringAt("stop_time", s, nullptr));
    const struct {
        const char *key;
        int value;
    } stored[] = {{"rollover", 0},      {"sample_rate", 15},  {"start_mode", 1},
                  {"start_key", 0},     {"stop_mode", 2},     {"stop_key", 1},
                  {"log_off_enable", 1}, {"acc_one_param", 0}, {"signaling_when_enable", 1},
                  {"threshold_lo_0", -550}, {"threshold_hi_0", 0}, {"threshold_hi_3", 25}};
    // The default of -1 is not among the expected values, so a key that was never written fails
    // here.
    for (const auto &r : stored) EXPECT_EQ(r.value, after.GetInt(s, r.key, -1)) << r.key;
    // Thresholds are stored for the full eight channels, although this record has only four, and
    // unused ones still get their keys.
    for (int ch = 0; ch < 8; ch++) {
        EXPECT_NE(nullptr, after.GetStringAt(("threshold_lo_" + std::to_string(ch)).c_str(), s, nullptr));
        EXPECT_NE(nullptr, after.GetStringAt(("threshold_hi_" + std::to_string(ch)).c_str(), s, nullptr));
    }
}
