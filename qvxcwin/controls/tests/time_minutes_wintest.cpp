// The minute time picker: "HH:MM" shown and typed, a minute a step, a
// typed time that does not read put back.
#include <gtest/gtest.h>

#include <wx/dateevt.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CTimeMinutesCtrl.h"
#include "qvxcwin/testing/WindowTest.h"

TEST(TimeMinutes, ReadsOnlyWholeTimesOfADay) {
    const struct {
        const char *text;
        int minutes;
    } cases[] = {
        {"00:00", 0}, {"7:05", 425}, {"23:59", 1439}, {" 12:30 ", 750}, {"24:00", -1}, {"12:60", -1},
        {"12:3", -1}, {"1230", -1},  {"12:30:00", -1}, {"ab:cd", -1}, {"", -1},         {"-1:30", -1},
    };
    for (const auto &c : cases) EXPECT_EQ(c.minutes, CTimeMinutesCtrl::ParseMinutes(c.text)) << c.text;
}

TEST(TimeMinutes, ShowsMinutesStepsAndCommitsTypedTimes) {
    wxFrame frame(nullptr, wxID_ANY, "time");
    auto *picker = new CTimeMinutesCtrl(&frame, 2948);
    frame.Show();
    int events = 0;
    wxDateTime sent;
    picker->Bind(wxEVT_TIME_CHANGED, [&](wxDateEvent &event) {
        events++;
        sent = event.GetDate();
    });
    picker->SetValue(wxDateTime(17, wxDateTime::Dec, 2026, 7, 10, 45));
    EXPECT_EQ(wxString("07:10"), picker->GetText()->GetValue());
    EXPECT_EQ(0, events);
    EXPECT_EQ(7, picker->GetValue().GetHour());
    EXPECT_EQ(10, picker->GetValue().GetMinute());
    EXPECT_EQ(0, picker->GetValue().GetSecond());

    // Down over midnight wraps to the day's last minute.
    picker->SetValue(wxDateTime(17, wxDateTime::Dec, 2026, 0, 0, 0));
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_DOWN;
    picker->GetText()->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(wxString("23:59"), picker->GetText()->GetValue());
    EXPECT_EQ(1, events);
    EXPECT_EQ(23, sent.GetHour());

    // A typed time counts at Return; one that does not read goes back.
    picker->GetText()->ChangeValue("9:30");
    EXPECT_EQ(9, picker->GetValue().GetHour());
    wxCommandEvent enter(wxEVT_TEXT_ENTER, picker->GetText()->GetId());
    picker->GetText()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(wxString("09:30"), picker->GetText()->GetValue());
    EXPECT_EQ(2, events);
    picker->GetText()->ChangeValue("25:00");
    EXPECT_EQ(9, picker->GetValue().GetHour());
    picker->GetText()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(wxString("09:30"), picker->GetText()->GetValue());
    EXPECT_EQ(2, events);
}
