// The TQ-237 and TQ-423 settings form without a window: the refusals in
// order, the switch-off times, the interval's limits, the group, the
// session name's cut, the hub's input modes, and the bytes that go back
// as they came.
#include <gtest/gtest.h>

#include <string>

#include "qvxcwin/devices/recorders/Tq237SettingsForm.h"
#include "qvxcwin/devices/recorders/tests/tq237_test_util.h"

namespace {

using F = Tq237SettingsForm;

// The interval's refusal names the longest interval the record holds,
// and focuses the interval.
constexpr unsigned k_interval = 1;
const char *const k_interval_text = "Interwał rejestracji powinien zawierać się w przedziale <00:00:01; 18:12:15>";

std::optional<unsigned> refusal(const F &form) {
    const std::optional<FormError> error = form.Validate();
    if (!error) return std::nullopt;
    if (error->message_id == 0 && error->Text() == wxString::FromUTF8(k_interval_text)) {
        EXPECT_EQ(F::kInterval, error->field);
        return k_interval;
    }
    return error->message_id;
}

TEST(Tq237SettingsForm, OpensWithTheRecordsSettings) {
    Tq237Bytes b(k_tq237_model);
    b.U8(8, 1).U16(10, 3725).U8(12, 1).U8(14, 1).U8(15, 7).Text(16, "Sesja").U8(80, 5).U8(81, 0);
    F form(b.Status());
    EXPECT_EQ(3725, form.Value(F::kInterval));
    EXPECT_EQ(1, form.Value(F::kAutoOff));
    EXPECT_EQ(wxString("5"), form.Text(F::kAutoOffMinutes));
    EXPECT_EQ(0, form.Value(F::kBacklight));
    EXPECT_EQ(wxString(), form.Text(F::kBacklightMinutes));
    EXPECT_EQ(1, form.Value(F::kResolution));
    EXPECT_EQ(wxString("7"), form.Text(F::kGroup));
    EXPECT_EQ(wxString("Sesja"), form.Text(F::kSession));
    EXPECT_FALSE(refusal(form).has_value());
}

TEST(Tq237SettingsForm, RefusalsOfThePanel) {
    struct Case {
        long interval;
        bool off;
        const char *off_text;
        const char *group;
        unsigned message;  // 0: accepted
    };
    const Case cases[] = {
        // The record's 16 bits hold at most 65535 s: 68399 would be stored
        // as 2863 s.
        {0, false, "", "0", k_interval},     {65535, false, "", "0", 0},   {65536, false, "", "0", k_interval},
        {68399, false, "", "0", k_interval},
        {60, true, "61", "0", 673},   {60, true, "60", "0", 0},     {60, true, "", "0", 0},
        {60, false, "99", "0", 0},    {60, false, "", "256", 676},  {60, false, "", "-1", 676},
        {60, false, "", "", 0},       {60, false, "", "255", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.interval << " " << c.off_text << " " << c.group);
        F form(Tq237Bytes(k_tq237_model).Status());
        form.SetValue(F::kInterval, c.interval);
        form.SetValue(F::kAutoOff, c.off);
        form.SetText(F::kAutoOffMinutes, c.off_text);
        form.SetText(F::kGroup, c.group);
        const std::optional<unsigned> message = refusal(form);
        if (c.message == 0) EXPECT_FALSE(message.has_value());
        else EXPECT_EQ(c.message, message.value_or(0));
    }
    // The backlight's own message, and the resolution's.
    F form(Tq237Bytes(k_tq237_model).Status());
    form.SetValue(F::kInterval, 60);
    form.SetValue(F::kBacklight, 1);
    form.SetText(F::kBacklightMinutes, "70");
    EXPECT_EQ(674u, refusal(form).value_or(0));
    form.SetText(F::kBacklightMinutes, "7");
    form.SetValue(F::kResolution, -1);
    EXPECT_EQ(685u, refusal(form).value_or(0));
}

TEST(Tq237SettingsForm, CommitKeepsTheRestOfTheRecord) {
    Tq237Bytes b(k_tq237_model);
    // Reserved bytes and the alarm block must come back as they were.
    b.U8(9, 0xA5).U8(82, 0x5A).U8(83, 0x33).U8(84, 1).Alarm(3, 2, 0, true, 450).U8(80, 9);
    const std::vector<uint8_t> before = F(b.Status()).Settings();
    ASSERT_EQ(260u, before.size());
    F form(b.Status());
    form.SetValue(F::kAutoOff, 0);
    form.SetValue(F::kInterval, 5400);
    form.SetValue(F::kLogging, 1);
    form.SetText(F::kGroup, "12abc");
    form.SetText(F::kSession, wxString(std::string(70, 'x')));
    ASSERT_FALSE(refusal(form).has_value());
    ASSERT_FALSE(form.Commit().has_value());
    const std::vector<uint8_t> after = form.Settings();
    EXPECT_EQ(1, after[0]);
    EXPECT_EQ(0xA5, after[1]);
    EXPECT_EQ(5400 & 0xFF, after[2]);
    EXPECT_EQ(5400 >> 8, after[3]);
    EXPECT_EQ(12, after[7]);
    // 63 characters, then zeros to the field's end.
    EXPECT_EQ(std::string(63, 'x'), std::string(after.begin() + 8, after.begin() + 71));
    EXPECT_EQ(std::vector<uint8_t>(1, 0), std::vector<uint8_t>(after.begin() + 71, after.begin() + 72));
    EXPECT_EQ(0, after[72]);  // switched off
    EXPECT_EQ(0x5A, after[74]);
    EXPECT_EQ(0x33, after[75]);
    EXPECT_EQ(std::vector<uint8_t>(before.begin() + 76, before.end()), std::vector<uint8_t>(after.begin() + 76, after.end()));
    EXPECT_FALSE(form.InputsChanged());
}

TEST(Tq237SettingsForm, HubInputModes) {
    Tq237Bytes b(k_tq423_model);
    b.U32(80, 2).U32(84, 7).U32(88, 10).U8(96, 1).Alarm(0, 1, 0, false, 2500);
    F form(b.Status());
    EXPECT_EQ(2, form.Value(F::kInput1));
    EXPECT_EQ(-1, form.Value(F::kInput2));  // mode 7 is no mode of the list
    EXPECT_EQ(5, form.Value(F::kInput3));
    EXPECT_EQ(6u, form.ModeItems().size());
    EXPECT_EQ(wxString::FromUTF8("sonda TQ306"), form.ModeItems()[5]);
    form.SetValue(F::kInterval, 60);
    const std::optional<FormError> error = form.Validate();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(544u, error->message_id);
    EXPECT_EQ(F::kInput2, error->field);
    // The hub's own message numbers, and the interval's text.
    form.SetValue(F::kInput2, 0);
    form.SetValue(F::kInterval, 0);
    EXPECT_EQ(k_interval, refusal(form).value_or(0));
    form.SetValue(F::kInterval, 60);
    form.SetText(F::kGroup, "300");
    EXPECT_EQ(548u, refusal(form).value_or(0));
    form.SetText(F::kGroup, "1");
    ASSERT_FALSE(refusal(form).has_value());
    ASSERT_FALSE(form.Commit().has_value());
    const std::vector<uint8_t> after = form.Settings();
    ASSERT_EQ(380u, after.size());
    EXPECT_EQ(0u, after[76]);   // input 2 switched off
    EXPECT_EQ(10u, after[80]);  // "sonda TQ306"
    EXPECT_TRUE(form.InputsChanged());
    EXPECT_EQ(1, after[88]);    // the alarm block as it came
}

}  // namespace
