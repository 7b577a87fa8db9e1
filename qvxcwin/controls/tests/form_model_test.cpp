/*
 * Checks how a form finds its first bad field and how the error turns into a message.
 * AddWholeRange adds a step tying a field on a page to its limits, SetText supplies the text, and
 * Validate returns the first error or nothing. The error carries a message id and ready-made
 * argument texts, which Text() joins.
 */
#include <gtest/gtest.h>

#include "qvxcwin/controls/FormModel.h"

TEST(FormModel, RangeMessageNamesTheLimits) {
    FormModel form;
    form.AddWholeRange(0, 10, 1, 20);
    form.SetText(10, "0");
    std::optional<FormError> e = form.Validate(0);
    ASSERT_TRUE(e);
    EXPECT_EQ(10, e->field);
    EXPECT_EQ(0, e->page);
    EXPECT_EQ(wxString::FromUTF8("Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z "
                                 "zakresu 1 do 20"),
              e->Text());
    // Both limits belong to the range, and a leading space does not matter.
    for (const char *ok : {"1", "20", " 7"}) {
        form.SetText(10, ok);
        EXPECT_FALSE(form.Validate(0)) << ok;
    }
    for (const char *bad : {"21", "", "5a", "1,5"}) {
        form.SetText(10, bad);
        EXPECT_TRUE(form.Validate(0)) << bad;
    }
}

TEST(FormModel, FirstFailingStepInOrderAndByPage) {
    FormModel form;
    form.AddWholeRange(0, 1, 0, 10);
    form.AddWholeRange(1, 2, 0, 10);
    form.AddWholeRange(0, 3, 0, 10);
    form.SetText(1, "5");
    form.SetText(2, "50");
    form.SetText(3, "50");
    // Page 0 holds fields 1 and 3; 5 passes and 50 exceeds 10, so field 3 is reported.
    EXPECT_EQ(3, form.Validate(0)->field);
    EXPECT_EQ(2, form.Validate(1)->field);
    // Every page: the first step added that fails.
    EXPECT_EQ(2, form.Validate(-1)->field);
    EXPECT_EQ(1, form.Validate(-1)->page);
}

TEST(FormModel, MessageArgumentsFillTheirPlaces) {
    FormError e{5134, {"0,04", "180000"}, 1};
    EXPECT_TRUE(e.Text().EndsWith("z zakresu 0,04 do 180000"));
    FormError plain{207, {}, 1};
    EXPECT_EQ(wxString::FromUTF8("Energia aktywacji poza dopuszczalnym zakresem <42; 125> kJ mol-1"), plain.Text());
}

TEST(FormModel, MessageConversionsTakeTheArgumentsAsTheyAre) {
    FormError e;
    e.message_id = 5289;  // "... <%0.1f, %0.1f>"
    // The arguments are already formatted, so %0.1f only marks a place and the comma in 0,1
    // survives.
    e.args = {"0,1", "100,0"};
    EXPECT_EQ(wxString::FromUTF8("Wpisz poprawną wartość alarmu z przedziału <0,1, 100,0>"), e.Text());
    e.message_id = 5286;  // "... <%d, %d>"
    e.args = {"-40", "85"};
    EXPECT_EQ(wxString::FromUTF8("Wpisz poprawną wartość alarmu z przedziału <-40, 85>"), e.Text());
}
