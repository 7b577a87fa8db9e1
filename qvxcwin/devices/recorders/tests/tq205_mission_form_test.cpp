// The mission form without a window: thresholds by channel kind, the
// ranges of the interval, delays, moments and description, the mode rules
// and the remembered settings.
#include <gtest/gtest.h>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/devices/recorders/tests/mission_form_fixture.h"

namespace {

// One test compares a stored start time with the literal 1767229200, which is k_now + 3600, so
// this must stay 1767225600. That is a whole minute, which the "next minute" check of the
// remembered start also relies on.
constexpr int64_t k_now = k_mission_now;

// Shortens the making of forms for the tests below; the record accessors and the moment k_now come
// with the fixture.
class Form : public MissionFormTest {
protected:
    // The position of a kind in the list is its channel and its row: with {1, 3} the second
    // channel, index 1, has kind 3. The TQ-205 is the default model; the test of remembered
    // settings passes k_tq226_model instead.
    static std::unique_ptr<Tq205MissionForm> Make(std::initializer_list<uint8_t> kinds,
                                                  const Tq205Model &model = k_tq205_model) {
        return MakeForm(kinds, model);
    }
};

}  // namespace

TEST_F(Form, ThresholdsByKind) {
    auto form = Make({1, 2, 3, 4, 5, 6, 12});
    const struct {
        // An index into the list given to Make, not a kind: channel 4 is kind 5, the light, and
        // channel 5 is kind 6.
        int channel;
        const char *text;
        unsigned message;  // 0: accepted
        // The value in the channel's own steps: hundredths for kind 1 ("-0,05" gives -5), tenths
        // for the other kinds listed ("1,5" gives 15). Comma and point are both decimal signs. It
        // is compared only for accepted texts. An empty text is accepted as 0 here; whether a
        // value is needed is decided in Apply, by the row's check.
        int16_t stored;
    } cases[] = {
        {0, "-0,05", 0, -5},       {0, "260", 0, 26000},      {0, "260.01", 640, 0},  {0, "-100,01", 640, 0},
        {1, "550", 0, 5500},       {1, "550,1", 641, 0},      {1, "-200", 0, -2000},  {2, "1,5", 0, 15},
        {2, "1.5", 0, 15},         {2, "100.05", 642, 0},     {2, "-0,1", 642, 0},    {3, "2000", 0, 20000},
        {3, "2000,1", 643, 0},     {5, "-200", 0, -2000},     {5, "200,1", 625, 0},   {4, "-1", 644, 0},
        {4, "208896,001", 644, 0}, {2, "abc", 642, 0},        {2, "  7,25xyz", 642, 0},
        {2, "12,5.7", 642, 0},     {2, "1x", 642, 0},         {2, "", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int16_t value = 0;
        const auto error = form->ParseThreshold(wxString::FromUTF8(c.text), c.channel, 1, &value);
        EXPECT_EQ(c.message, Message(error));
        if (c.message == 0) {
            // Message gives 0 for no error, but a refusal can also carry the id 0, as the last
            // case of this test shows, so acceptance must be read from has_value.
            EXPECT_FALSE(error.has_value());
            EXPECT_EQ(c.stored, value);
        }
    }
    // The light's largest level is the largest code.
    int16_t light = 0;
    EXPECT_FALSE(form->ParseThreshold("208896", 4, 1, &light).has_value());
    // The light threshold is a code, not a scaled number, kept in the signed 16 bits shared with
    // the other kinds. The cast keeps a code with its top bit set from turning negative. The
    // decoded level is in thousandths: 208896 comes back as 208896000.
    EXPECT_EQ(208896000, Tq205DecodeLightLevel(static_cast<uint16_t>(light)));
    // A kind without thresholds is refused, without a message.
    const auto none = form->ParseThreshold("1", 6, 1, &light);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(0u, none->message_id);
    EXPECT_TRUE(none->text.empty());
}

TEST_F(Form, IntervalAndAlarmDelayRanges) {
    auto form = Make({1});
    const struct {
        const char *interval, *delay;
        bool ok;
        int field;
    } cases[] = {
        {"0", "0", false, Tq205MissionForm::kInterval},   {"256", "0", false, Tq205MissionForm::kInterval},
        {"1", "0", true, 0},                               {"255", "255", true, 0},
        {"x", "0", false, Tq205MissionForm::kInterval},   {"10", "256", false, Tq205MissionForm::kAlarmDelay},
        {"10", "-1", false, Tq205MissionForm::kAlarmDelay},
        // Anything after the number is no number: refused, never read as 1.
        {"1x", "0", false, Tq205MissionForm::kInterval},   {"10", "3x", false, Tq205MissionForm::kAlarmDelay},
        {"12,5", "0", false, Tq205MissionForm::kInterval}, {" 12 ", " 3 ", true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.interval);
        // One form serves every case, so both texts are set each time; otherwise a refused text of
        // the previous case would decide this one.
        form->SetText(Tq205MissionForm::kInterval, c.interval);
        form->SetText(Tq205MissionForm::kAlarmDelay, c.delay);
        const auto error = form->Apply(k_now);
        EXPECT_EQ(c.ok, !error.has_value());
        if (!error) {
            // atoi skips leading blanks and stops at the trailing one, so " 12 " is expected as
            // 12, just as the form accepts it. Byte 23 holds the interval and byte 24 the alarm
            // delay.
            EXPECT_EQ(atoi(c.interval), form->Byte(23));
            EXPECT_EQ(atoi(c.delay), form->Byte(24));
        }
        if (error) {
            EXPECT_EQ(c.field, error->field);
            EXPECT_EQ(wxICON_WARNING, error->icon);
            const wxString range = c.field == Tq205MissionForm::kInterval ? "1-255" : "0-255";
            EXPECT_NE(wxNOT_FOUND, error->Text().Find(range)) << error->Text();
        }
    }
}

TEST_F(Form, StartAndStopMoments) {
    auto form = Make({1});
    form->m_clockOffset = 30;  // the device runs 30 s behind
    // Start moments are measured on the device's clock, so the limits below count from here and
    // not from k_now.
    const int64_t device_now = k_now - 30;
    form->SetValue(Tq205MissionForm::kStartMode, 2);
    form->OnModeChanged();
    // The latest start the device can wait for, and a minute past it.
    form->m_startTime = device_now + 3932100;
    EXPECT_FALSE(form->Apply(k_now).has_value());
    // The start is stored as whole minutes from the device's present: 3932100 / 60 = 65535. A
    // minute more would be 65536, which is refused with the latest possible moment in its text.
    EXPECT_EQ(65535u, form->U32(28));
    form->m_startTime = device_now + 3932100 + 60;
    auto error = form->Apply(k_now);
    ASSERT_TRUE(error.has_value());
    wxString latest;
    FormatDateTimeMinutes(latest, device_now + 3932100);
    EXPECT_EQ(wxString::Format(LoadString(1990), latest), error->Text());
    form->m_startTime = device_now;
    // A start equal to the device's present is already too late; it must lie after it.
    EXPECT_EQ(1989u, Message(form->Apply(k_now)));
    // The end at the start is refused, a minute later is one minute long.
    form->m_startTime = device_now + 600;
    form->SetValue(Tq205MissionForm::kStopMode, 2);
    form->OnModeChanged();
    form->m_stopTime = form->m_startTime;
    EXPECT_EQ(1992u, Message(form->Apply(k_now)));
    form->m_stopTime = form->m_startTime + 60;
    EXPECT_FALSE(form->Apply(k_now).has_value());
    // The length counts from the start, not from now: the end is 660 s ahead of the device's clock
    // and the start 600 s, which leaves 1 minute and not 11.
    EXPECT_EQ(1u, form->U32(32));
    // Delays of 0 minutes.
    form->SetValue(Tq205MissionForm::kStartMode, 1);
    form->SetText(Tq205MissionForm::kStartDelay, "0");
    form->OnModeChanged();
    EXPECT_EQ(621u, Message(form->Apply(k_now)));
    form->SetText(Tq205MissionForm::kStartDelay, "5abc");
    // A number followed by letters gets the same message as a zero delay, so the field is checked
    // as well to show which edit is meant.
    auto garbage = form->Apply(k_now);
    EXPECT_EQ(621u, Message(garbage));
    EXPECT_EQ(Tq205MissionForm::kStartDelay, garbage->field);
    form->SetText(Tq205MissionForm::kStartDelay, "5");
    form->SetValue(Tq205MissionForm::kStopMode, 1);
    form->SetText(Tq205MissionForm::kDuration, "0");
    form->OnModeChanged();
    EXPECT_EQ(620u, Message(form->Apply(k_now)));
    // Now: no delay whatever the edit holds.
    SetModes(*form, 0, 0);
    // The duration edit still holds the "0" that was refused with 620 just above. With both modes
    // at 0 the edits are not judged, and neither the delay of 5 nor the duration reaches the
    // record.
    EXPECT_FALSE(form->Apply(k_now).has_value());
    EXPECT_EQ(0u, form->U32(28));
    EXPECT_EQ(0u, form->U32(32));
}

TEST_F(Form, StartByKeyRulesOutSetTimes) {
    auto form = Make({1});
    form->SetValue(Tq205MissionForm::kStartMode, 2);
    form->SetValue(Tq205MissionForm::kStopMode, 2);
    form->SetValue(Tq205MissionForm::kStartKey, 1);
    form->OnModeChanged();
    // The modes live twice, in the members and in the controls. Both must fall back to 0, or the
    // dialog would show a choice that the form no longer holds.
    EXPECT_EQ(0, form->m_startMode);
    EXPECT_EQ(0, form->m_stopMode);
    EXPECT_EQ(0, form->Value(Tq205MissionForm::kStartMode));
    EXPECT_FALSE(form->GetEnables().start_at_time);
    EXPECT_FALSE(form->GetEnables().stop_at_time);
    EXPECT_EQ(1, form->Byte(1));
}

TEST_F(Form, EnabledThresholdsNeedAValue) {
    auto form = Make({3});
    // Blanks count as no value. They are refused only because the low check is set; the same text
    // passes at the end of this test with the check off.
    form->SetText(Tq205MissionForm::k_low_edits[0], "  ");
    form->SetValue(Tq205MissionForm::k_low_checks[0], 1);
    auto error = form->Apply(k_now);
    EXPECT_EQ(651u, Message(error));
    EXPECT_EQ(Tq205MissionForm::k_low_edits[0], error->field);
    // The refusal names the row and its side, as the dialog shows them.
    EXPECT_EQ(form->GetRow(0).name + " - alarm dolny", error->field_name);
    form->SetText(Tq205MissionForm::k_low_edits[0], "1");
    // The low side is valid now, so the refusal can only come from the high one. Its text is
    // parsed although this test never sets the high check.
    form->SetText(Tq205MissionForm::k_high_edits[0], "abc");
    error = form->Apply(k_now);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(Tq205MissionForm::k_high_edits[0], error->field);
    EXPECT_EQ(form->GetRow(0).name + wxString::FromUTF8(" - alarm górny"), error->field_name);
    EXPECT_TRUE(error->Text().StartsWith(error->field_name + ":\n")) << error->Text();
    form->SetText(Tq205MissionForm::k_low_edits[0], "  ");
    form->SetValue(Tq205MissionForm::k_low_checks[0], 0);
    form->SetText(Tq205MissionForm::k_high_edits[0], "55,5");
    EXPECT_FALSE(form->Apply(k_now).has_value());
    // For channel n the low threshold is at 36 + 2n, the high one at 52 + 2n, the low check at 7 +
    // n and the high check at 15 + n. Kind 3 counts in tenths, so "55,5" is 555.
    EXPECT_EQ(0, form->S16(36));
    EXPECT_EQ(555, form->S16(52));
    EXPECT_EQ(0, form->Byte(7));
}

TEST_F(Form, OneAccelerationValueDropsTheOtherAxes) {
    auto form = Make({1, 6, 7, 8});
    // Gives channel 2 a high threshold and its check directly in the record; ToFields then carries
    // them to the controls, as for settings read from a device.
    form->SetS16(52 + 4, 100);
    form->SetByte(15 + 2, 1);
    form->ToFields();
    EXPECT_TRUE(form->GetRow(2).shown);
    EXPECT_FALSE(form->GetRow(1).low_shown);  // high threshold only
    form->SetValue(Tq205MissionForm::kAccMax, 1);
    form->OnModeChanged();
    EXPECT_FALSE(form->GetRow(2).shown);
    EXPECT_FALSE(form->GetRow(3).shown);
    EXPECT_EQ(wxString("Przyspieszenie"), form->GetRow(1).name);
    EXPECT_FALSE(form->Apply(k_now).has_value());
    // Hiding the rows is not enough: without the clearing in Apply, the 100 and the check set
    // above would stay active for a channel the user can no longer see.
    for (size_t ch : {2u, 3u}) {
        EXPECT_EQ(0, form->S16(36 + 2 * ch));
        EXPECT_EQ(0, form->S16(52 + 2 * ch));
        EXPECT_EQ(0, form->Byte(7 + ch));
        EXPECT_EQ(0, form->Byte(15 + ch));
    }
    // Without an accelerometer the byte is always set.
    auto plain = Make({1});
    EXPECT_EQ(1, plain->Byte(5));
}

TEST_F(Form, DescriptionLineBreaksPercentAndLength) {
    auto form = Make({1});
    form->SetText(Tq205MissionForm::kDescription, "a\r\nb");
    EXPECT_FALSE(form->Apply(k_now).has_value());
    EXPECT_EQ('a', form->Byte(68));
    // The line break shrinks to a single byte in the record, so four typed characters take three
    // bytes and the NUL.
    EXPECT_EQ('\n', form->Byte(69));
    EXPECT_EQ('b', form->Byte(70));
    EXPECT_EQ(0, form->Byte(71));
    // Shown again with Windows line breaks.
    form->ToFields();
    EXPECT_EQ(wxString("a\r\nb"), form->Text(Tq205MissionForm::kDescription));
    EXPECT_EQ(63, form->DescriptionLimit());
    // The count runs over the edit's text, where the line break is two characters: 63 - 4 = 59,
    // although the record holds only three.
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 59"), form->Text(Tq205MissionForm::kDescriptionLeft));
    // 62 characters keep 61 and the NUL.
    form->SetText(Tq205MissionForm::kDescription, wxString('x', 62));
    EXPECT_FALSE(form->Apply(k_now).has_value());
    // Index 60 is the 61st character. The 62nd gives way to the NUL without a refusal, so a long
    // description is cut silently.
    EXPECT_EQ('x', form->Byte(68 + 60));
    EXPECT_EQ(0, form->Byte(68 + 61));
    form->SetText(Tq205MissionForm::kDescription, "50% RH");
    auto error = form->Apply(k_now);
    EXPECT_EQ(273u, Message(error));
    EXPECT_EQ(wxICON_ERROR, error->icon);
    EXPECT_EQ(wxString::FromUTF8("W nazwie nie może występować znak \"%\""), error->Text());
    // A character that the device's code page cannot hold is refused.
    form->SetText(Tq205MissionForm::kDescription, wxString::FromUTF8("zażółć ☃"));
    error = form->Apply(k_now);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(Tq205MissionForm::kDescription, error->field);
}

TEST_F(Form, RememberedSettingsComeBack) {
    ClientConfig config;
    auto form = Make({1, 3}, k_tq226_model);
    form->SetValue(Tq205MissionForm::kStartMode, 2);
    form->SetValue(Tq205MissionForm::kStopMode, 1);
    form->SetValue(Tq205MissionForm::kService, 1);
    form->SetText(Tq205MissionForm::kDuration, "90");
    form->SetText(Tq205MissionForm::k_low_edits[1], "12,5");
    form->OnModeChanged();
    form->m_startTime = k_now + 3600;
    ASSERT_FALSE(form->Apply(k_now).has_value());
    form->StoreRemembered(config);
    // GetStringAt takes the key before the section while GetInt takes the section first; swapping
    // them would look up another entry.
    EXPECT_STREQ("1767229200", config.GetStringAt("start_time", "TQ-226", nullptr));
    // The duration is remembered under the name stop_delay.
    EXPECT_EQ(90, config.GetInt("TQ-226", "stop_delay", 0));
    EXPECT_EQ(125, config.GetInt("TQ-226", "threshold_lo_1", 0));
    EXPECT_EQ(1, config.GetInt("TQ-226", "log_off_enable", 0));
    // The start mode is a set time, so no start delay is written; the null default shows that the
    // key is absent.
    EXPECT_EQ(nullptr, config.GetStringAt("start_delay", "TQ-226", nullptr));

    Tq205MissionForm again(k_tq226_model, k_now);
    again.LoadRemembered(config);
    EXPECT_EQ(2, again.m_startMode);
    EXPECT_EQ(1, again.m_stopMode);
    EXPECT_EQ(k_now + 3600, again.m_startTime);
    // LoadRemembered fills the record itself: the duration is there without an Apply.
    EXPECT_EQ(90u, again.U32(32));
    EXPECT_EQ(1, again.Byte(0));
    EXPECT_EQ(10, again.Byte(23));
    // A remembered start that has passed gives way to the next minute.
    Tq205MissionForm later(k_tq226_model, k_now + 7200);
    later.LoadRemembered(config);
    EXPECT_EQ(k_now + 7260, later.m_startTime);
    // The TQ-205 has no switch-off flag to remember.
    ClientConfig other;
    auto tq205 = Make({1});
    tq205->SetValue(Tq205MissionForm::kService, 1);
    ASSERT_FALSE(tq205->Apply(k_now).has_value());
    tq205->StoreRemembered(other);
    // The default of -1 tells a missing key from a stored 0. The rollover read as 0 proves that
    // this section was written at all.
    EXPECT_EQ(-1, other.GetInt("TQ-205", "log_off_enable", -1));
    EXPECT_EQ(0, other.GetInt("TQ-205", "rollover", -1));
}
