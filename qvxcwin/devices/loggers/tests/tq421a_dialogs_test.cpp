// The ZO-421V's mission start and settings forms without a display: what
// they refuse, and what they give back.
#include <gtest/gtest.h>

#include "qvxcwin/devices/loggers/Tq421aDialogs.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using M = Tq421aMissionForm;
using S = Tq421aSettingsForm;

// Runs the two steps in the order the forms need: Commit is reached only if Validate found
// nothing. The first error is returned, and an empty result means that the form was accepted and
// its record updated.
std::optional<FormError> Ok(FormModel &form) {
    std::optional<FormError> error = form.Validate();
    if (!error) error = form.Commit();
    return error;
}

}  // namespace

// The case "0" with "%" has both fields wrong and expects 273, which fixes the order: the
// description is reported before the interval. Text that is no number gets the same message as a
// number out of range.
TEST(Tq421aMissionForm, TheDescriptionThenTheIntervalAreChecked) {
    const struct {
        const char *interval, *description;
        unsigned message;  // 0: accepted
    } cases[] = {
        {"0", "", 1466},       {"256", "", 1466},    {"1", "", 0},       {"255", "Hala", 0},
        {"x", "", 1466},       {"15", "50% RH", 273}, {"0", "%", 273},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.interval) + " " + c.description);
        M form(Tq421aMissionChoice{}, 256);
        form.SetText(M::kInterval, c.interval);
        form.SetText(M::kDescription, c.description);
        const std::optional<FormError> error = Ok(form);
        // No error counts as message 0, so one column of the table covers both outcomes.
        EXPECT_EQ(c.message, error ? error->message_id : 0u);
        if (error && c.message == 1466) {
            EXPECT_EQ(M::kInterval, error->field);
            EXPECT_EQ(wxString::FromUTF8("Niepoprawna wartość okresu rejestracji danych\n\nDopuszczalny zakres to 1-255 minut"),
                      error->Text());
        }
    }
}

TEST(Tq421aMissionForm, ChoicesGoBackAndTheCounterShowsWhatIsLeft) {
    Tq421aMissionChoice choice;
    choice.interval = 30;
    choice.buzzer_on = true;
    choice.keypad_stop = true;
    // The second argument is the room for the description: with 10, typing "abc" leaves 7.
    M form(choice, 10);
    EXPECT_EQ(wxString("30"), form.Text(M::kInterval));
    // The radio pairs do not share one meaning. For the buzzer and the keypad start 0 means on,
    // while for the memory and the battery 1 switches the option on.
    EXPECT_EQ(0, form.Value(kTq421aRadioBuzzer));
    EXPECT_EQ(0, form.Value(kTq421aRadioMemory));
    EXPECT_EQ(1, form.Value(kTq421aRadioStart));
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 7"), form.CounterText("abc"));
    EXPECT_EQ(wxString::FromUTF8("Brak miejsca na wpisanie informacji o misji"), M(choice, 0).CounterText(""));
    // 14 characters for 10 places. The cut comes after conversion to single bytes, where "ł"
    // counts once, as 0xB3, so ten whole characters up to "Chłodnia n" remain.
    form.SetText(M::kDescription, wxString::FromUTF8("Chłodnia nr 12"));
    form.SetValue(kTq421aRadioMemory, 1);
    form.SetValue(kTq421aRadioBuzzer, 1);
    form.SetValue(kTq421aRadioBattery, 1);
    ASSERT_FALSE(Ok(form).has_value());
    const Tq421aMissionChoice &out = form.m_choice;
    EXPECT_EQ(30, out.interval);
    // Cut to the room the name leaves, in the device's bytes.
    EXPECT_EQ("Ch\xB3odnia n", out.description);
    EXPECT_TRUE(out.rollover);
    EXPECT_FALSE(out.buzzer_on);
    EXPECT_TRUE(out.battery_saving);
    EXPECT_FALSE(out.keypad_off_locked);
    EXPECT_FALSE(out.keypad_start);
    EXPECT_TRUE(out.keypad_stop);
}

// The lists work with positions and the record with type numbers, so 255 is shown as position 30.
// A number missing from the list gives -1, which is refused until the user picks a type.
TEST(Tq421aSettingsForm, TypesByListPositionAndTheSevenOptions) {
    tq421a_alarms_t setup{};
    setup.type_a = 255;
    setup.type_b = 41;  // no such type: no selection
    setup.flags[kTq421aPrintNames] = 1;
    setup.flags[kTq421aSpareOption] = 1;
    setup.interval_min = 7;
    S form(setup);
    EXPECT_EQ(30, form.Value(S::kTypeA));
    EXPECT_EQ(-1, form.Value(S::kTypeB));
    EXPECT_EQ(0, form.Value(kTq421aRadioPrint));
    const std::optional<FormError> error = Ok(form);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(1542u, error->message_id);
    EXPECT_EQ(S::kTypeB, error->field);
    // Both types are now unselected and the message is that of A, so A is checked first.
    form.SetValue(S::kTypeA, -1);
    EXPECT_EQ(1541u, Ok(form)->message_id);

    // Positions 20 and 21 come back as types 144 and 40, which shows that the position itself is
    // never stored.
    form.SetValue(S::kTypeA, 20);  // TQ-403HI
    form.SetValue(S::kTypeB, 21);  // TQ-408
    form.SetValue(kTq421aRadioPrint, 1);
    form.SetValue(kTq421aRadioKeypadOff, 1);
    ASSERT_FALSE(Ok(form).has_value());
    const tq421a_alarms_t &out = form.m_setup;
    EXPECT_EQ(144, out.type_a);
    EXPECT_EQ(40, out.type_b);
    // The print radio works in reverse, with 0 for a set flag, so choosing 1 clears it; for the
    // keypad lock 1 sets the flag.
    EXPECT_EQ(0, out.flags[kTq421aPrintNames]);
    EXPECT_EQ(1, out.flags[kTq421aKeypadOffLocked]);
    // What the dialog does not edit goes back as it came.
    EXPECT_EQ(1, out.flags[kTq421aSpareOption]);
    EXPECT_EQ(7, out.interval_min);
}
