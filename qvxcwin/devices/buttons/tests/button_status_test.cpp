// Mission states of the four models, the description room, and the name
// form's counters and refusals.
#include <gtest/gtest.h>

#include <string>

#include "qvxcwin/devices/buttons/ButtonNameDialog.h"
#include "qvxcwin/devices/buttons/ButtonStatus.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"

namespace {

// The table rows below fill this struct by position, so its members must keep the order running,
// key, waiting, rate, samples.
struct Flags {
    bool running, key, waiting;
    uint32_t rate, samples;
};

// Sets the five fields the table varies and leaves the rest as ButtonStatus initialises them. A
// state that came to depend on another field would need it here and in Flags.
ButtonStatus with(const Flags &f) {
    ButtonStatus s;
    s.running = f.running;
    s.start_on_key = f.key;
    s.waiting_for_alarm = f.waiting;
    s.sample_rate = f.rate;
    s.mission_samples = f.samples;
    return s;
}

TEST(ButtonMissionState, PerModel) {
    const struct {
        Flags flags;
        // State numbers are per model: 4 is a TQ-211 armed for the key but a DS1921 running
        // without samples. Waiting for the alarm turns the DS1922's 4 into 5 and changes nothing
        // for the other two columns.
        int tq211, ds1921, ds1922;
        bool active211, active;
    } cases[] = {
        // running, key, waiting for alarm, interval, samples
        {{true, false, false, 1, 0}, 5, 4, 4, true, true},
        {{true, false, false, 1, 7}, 3, 3, 3, true, true},
        {{true, false, true, 1, 0}, 5, 4, 5, true, true},
        {{false, false, false, 0, 7}, 1, 1, 1, false, false},
        {{false, true, false, 1, 0}, 4, 1, 1, true, false},  // armed for the key
        {{false, true, false, 0, 0}, 1, 1, 1, false, false},
        {{false, false, false, 1, 7}, 2, 2, 2, false, false},
        {{false, false, false, 1, 0}, 1, 1, 1, false, false},
    };
    for (const auto &c : cases) {
        const ButtonStatus s = with(c.flags);
        // EXPECT lets the loop run on after a failure, so the trace has to tell which row failed.
        SCOPED_TRACE(testing::Message() << c.flags.running << c.flags.key << c.flags.waiting << " " << c.flags.rate
                                        << " " << c.flags.samples);
        EXPECT_EQ(c.tq211, ButtonMissionStateOf(ButtonKind::kTq211, s));
        EXPECT_EQ(c.ds1921, ButtonMissionStateOf(ButtonKind::kDs1921, s));
        EXPECT_EQ(c.ds1922, ButtonMissionStateOf(ButtonKind::kDs1922, s));
        EXPECT_EQ(c.ds1922, ButtonMissionStateOf(ButtonKind::kDs1923, s));
        EXPECT_EQ(c.active211, ButtonMissionActive(ButtonKind::kTq211, s));
        EXPECT_EQ(c.active, ButtonMissionActive(ButtonKind::kDs1921, s));
    }
}

// A name of n bytes, n above zero, costs n + 1: 32 - 30 - 1 leaves 1. An empty name costs nothing,
// and one that fills the capacity gives 0 where an unsigned subtraction would wrap.
TEST(ButtonDescriptionRoom, SharesTheCapacityWithTheName) {
    EXPECT_EQ(32u, ButtonDescriptionRoom(32, 0));
    EXPECT_EQ(30u, ButtonDescriptionRoom(32, 1));
    EXPECT_EQ(1u, ButtonDescriptionRoom(32, 30));
    EXPECT_EQ(0u, ButtonDescriptionRoom(32, 31));
    EXPECT_EQ(0u, ButtonDescriptionRoom(32, 32));
    EXPECT_EQ(510u, ButtonDescriptionRoom(512, 1));
    EXPECT_EQ(0u, ButtonDescriptionRoom(512, 512));
    EXPECT_EQ(0u, ButtonDescriptionRoom(0, 5));  // no capacity: no room
}

TEST(ButtonNameForm, CountsNameAndRoomWithoutLineBreaks) {
    ButtonNameForm zi(k_tq211_model);
    ButtonNameForm kapsel(k_ds1921_model);
    EXPECT_EQ(1u, zi.Count("a").length);
    EXPECT_EQ(30u, zi.Count("a").room);
    EXPECT_EQ(510u, kapsel.Count("a").room);
    EXPECT_EQ(32u, zi.Count("").room);
    EXPECT_EQ(32u, zi.Count("").limit);
    EXPECT_EQ(0u, zi.Count(wxString('x', 32)).room);
    // Line breaks: the edit takes that many more, and they are no characters.
    const ButtonNameForm::Counts pasted = zi.Count("ab\r\ncd\r\n");
    // Four of the eight characters belong to line breaks, so the length is 4, the room 32 - 4 - 1
    // = 27 and the limit 32 + 4 = 36.
    EXPECT_EQ(4u, pasted.length);
    EXPECT_EQ(27u, pasted.room);
    EXPECT_EQ(36u, pasted.limit);
    // Polish letters are one byte each in what the device stores.
    EXPECT_EQ(6u, zi.Count(wxString::FromUTF8("Łódź 1")).length);
    std::string bytes;
    ASSERT_TRUE(ButtonNameForm::NameBytes(wxString::FromUTF8("Łódź\r\n1"), bytes, nullptr));
    // The literal is split because a hex escape takes all the hex digits that follow: unsplit, the
    // d and the 1 would be read as part of the escapes before them.
    EXPECT_EQ("\xA3\xF3" "d\x9F" "1", bytes);
}

TEST(ButtonNameForm, RefusalsInOrder) {
    const struct {
        // The euro sign before the snowman does have a CP1250 byte, so one unmappable character is
        // enough to refuse the name. Bare line breaks count as an empty name.
        const char *name;  // UTF-8
        // In the passing row the 0 is not compared, as there is no error to hold it against.
        unsigned message;  // 0: refused with the code page's own text
        bool passes;
    } cases[] = {
        {"50%", 273, false},
        {"%", 273, false},
        {"", 1582, false},
        {"\r\n", 1582, false},
        {"\xE2\x82\xAC\xE2\x98\x83", 0, false},  // a snowman has no CP1250 byte
        {"Kapsel 1", 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ButtonNameForm form(k_ds1922_model);
        form.SetText(ButtonNameForm::kName, wxString::FromUTF8(c.name));
        const std::optional<FormError> error = form.Validate();
        EXPECT_EQ(c.passes, !error.has_value());
        if (error) {
            EXPECT_EQ(c.message, error->message_id);
            EXPECT_EQ(wxICON_ERROR, error->icon);
            if (c.message == 0) {
                EXPECT_FALSE(error->text.empty());
            }
        }
    }
    // The TQ-211's own message number of the same text.
    ButtonNameForm zi(k_tq211_model);
    zi.SetText(ButtonNameForm::kName, "");
    EXPECT_EQ(1576u, zi.Validate()->message_id);
}

TEST(ButtonNameForm, AsksBeforeSettingTheName) {
    const struct {
        wxString name;
        int answer;
        // 31 bytes leave 32 - 31 - 1 = 0 for the description, which selects 1577; "Chłodnia" takes
        // 8 and leaves 23, which selects 1578.
        unsigned question;
        bool closes;
    } cases[] = {
        {wxString::FromUTF8("Chłodnia"), wxID_YES, 1578, true},
        {wxString::FromUTF8("Chłodnia"), wxID_NO, 1578, false},
        {wxString('n', 31), wxID_YES, 1577, true},  // no room left
    };
    for (const auto &c : cases) {
        ScriptedPrompt prompt;
        // The answer has to be queued before Commit, which asks the question.
        prompt.AnswerMessage(c.answer);
        ButtonNameForm form(k_tq211_model);
        form.SetText(ButtonNameForm::kName, c.name);
        const std::optional<FormError> refused = form.Commit();
        EXPECT_EQ(c.closes, !refused.has_value());
        if (refused) {
            EXPECT_EQ(0u, refused->message_id);
        }
        // ASSERT, because the lines below index the first message.
        ASSERT_EQ(1u, prompt.Messages().size());
        EXPECT_EQ(wxYES_NO | wxICON_WARNING, prompt.shown()[0].style & (wxYES_NO | wxICON_WARNING));
        const ButtonNameForm::Counts n = form.Count(c.name);
        const wxString expected = c.question == 1577 ? wxString::Format(LoadString(1577), c.name)
                                                     : wxString::Format(LoadString(1578), c.name, int(n.length),
                                                                        int(n.room));
        EXPECT_EQ(expected, prompt.Messages()[0]);
    }
    EXPECT_TRUE(LoadString(1578).StartsWith(wxString::FromUTF8("Wprowadzona nazwa rejestratora:\n%s\n")));
}

}  // namespace
