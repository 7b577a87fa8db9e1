// The TQ-237 alarm list as a user sees it: every column headed by its
// caption, and no caption or cell cut by a column too narrow for it.
#include <gtest/gtest.h>

#include "qvxcwin/controls/CReportCtrl.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/recorders/CDialogTQ237Alarms.h"
#include "qvxcwin/devices/recorders/Tq237AlarmForm.h"
#include "qvxcwin/devices/recorders/tests/tq237_test_util.h"
#include "qvxcwin/testing/WindowTest.h"

TEST(Tq237AlarmList, HeadedColumnsThatHoldTheirTexts) {
    TestFormatOptions options(',');
    Tq237Bytes b(k_tq237_model);
    for (int row = 0; row < 15; row++) b.Alarm(row, 255, 0, false, 0, false);
    b.U8(84, 1).Alarm(1, 0, 0, false, 2550).Alarm(2, 2, 0, true, 300, false);
    Tq237AlarmsForm form(b.Status());
    CDialogTQ237Alarms dialog(nullptr, form);
    dialog.Show();
    PumpEvents();
    CReportCtrl &list = dialog.List();
    const CFlatHeaderCtrlModel &header = list.GetHeaderModel();
    const char *const captions[] = {"Nr", "Aktywność", "Typ", "Warunek"};
    ASSERT_EQ(4, header.GetItemCount());
    int total = 0;
    for (int c = 0; c < 4; c++) {
        FlatHeaderItem item;
        item.mask = HDI_TEXT | HDI_WIDTH;
        ASSERT_TRUE(header.GetItem(c, item));
        EXPECT_EQ(wxString::FromUTF8(captions[c]), item.text) << c;
        const int margins = 2 * list.GetCellMargin();
        EXPECT_GE(item.width, list.GetTextExtent(item.text).x + margins) << c;
        // The state's tick or cross stands beside the state, not the number.
        const int image = c == 1 ? list.GetImageSize().x + list.GetCellMargin() : 0;
        for (int row = 0; row < list.GetItemCount(); row++)
            EXPECT_GE(item.width, list.GetTextExtent(list.GetItemText(row, c)).x + margins + image) << c << " " << row;
        total += item.width;
    }
    EXPECT_EQ(1, list.GetItemImage(0, 1));
    EXPECT_EQ(0, list.GetItemImage(1, 1));
    EXPECT_EQ(wxString::FromUTF8("niezainicjowany"), list.GetItemText(0, 1));
    // The columns fit in the list: no text is reached by scrolling sideways.
    EXPECT_LE(total, list.GetClientSize().x);
}
