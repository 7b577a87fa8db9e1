/*
 * Checks how the options form moves values between a ClientConfig and its own fields, without
 * opening a window. The fixture pins the system's decimal separator to a point, reads the options
 * and loads them into the form. The tests then edit fields, ask Validate, where an empty result
 * means accepted, and Store the form back to see what the config kept.
 */
#include <gtest/gtest.h>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/OptionsForm.h"

namespace {

char point() { return '.'; }

class OptionsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the options are read, so the expected texts with a point do not hang on
        // the locale of the machine.
        ClientConfig::SetSystemSeparatorSource(point);
        config.ReadOptions();
        form.Load(config);
    }
    // The source is static and outlives the fixture, so it is cleared for the tests that run after
    // this one.
    void TearDown() override { ClientConfig::SetSystemSeparatorSource(nullptr); }
    ClientConfig config;
    OptionsForm form;
};

}  // namespace

TEST_F(OptionsFormTest, PagesShowTheOptions) {
    EXPECT_EQ(wxString("50"), form.Text(kMargin));
    EXPECT_EQ(wxString("60"), form.Text(kDrawPoint));
    EXPECT_EQ(wxString("2"), form.Text(kLineWidth));
    EXPECT_EQ(0, form.Value(kScheme));  // white on black
    EXPECT_EQ(0, form.Value(kDecimal));
    EXPECT_EQ(wxString("83.144621"), form.Text(kActivation));
    EXPECT_EQ(wxString("8.3144621"), form.Text(kGasConstant));
    EXPECT_FALSE(form.Validate(-1));
}

TEST_F(OptionsFormTest, ColourSchemeFollowsTheColours) {
    // The foreground comes first, then the background. A pair that is neither black on white nor
    // white on black, such as 0x112233 on black, gives 2.
    EXPECT_EQ(1, OptionsForm::SchemeOf(0, 0xFFFFFF));
    EXPECT_EQ(0, OptionsForm::SchemeOf(0xFFFFFF, 0));
    EXPECT_EQ(2, OptionsForm::SchemeOf(0x112233, 0));
    form.SetValue(kScheme, 1);
    form.Store(config);
    EXPECT_EQ(0, config.m_fgColor);
    EXPECT_EQ(0xFFFFFF, config.m_bkColor);
    form.SetValue(kScheme, 2);
    form.SetValue(kBkColor, 0x00FF00);
    form.SetValue(kFgColor, 0x0000FF);
    form.Store(config);
    EXPECT_EQ(0x00FF00, config.m_bkColor);
    EXPECT_EQ(0x0000FF, config.m_fgColor);
}

TEST_F(OptionsFormTest, NumberFieldsAreCheckedAgainstTheirRanges) {
    struct Case {
        int field;
        const char *text;
        bool ok;
        unsigned message;
    } cases[] = {
        {kDrawPoint, "1500", false, 5134}, {kDrawPoint, "1440", true, 0},  {kMargin, "1001", false, 5134},
        {kMargin, "0", true, 0},           {kLineWidth, "0", false, 5134}, {kLineWidth, "25", false, 5134},
        {kLineWidth, "20", true, 0},       {kMargin, "x", false, 5134},    {kActivation, "41.99", false, 207},
        {kActivation, "83,1", true, 0},    {kActivation, "125", true, 0},  {kActivation, "abc", false, 207},
        {kGasConstant, "0", false, 59394}, {kGasConstant, "100", false, 59394},
        {kGasConstant, "99,99", true, 0},
    };
    for (const Case &c : cases) {
        // A fresh form for each case, so that a text refused earlier cannot be the error reported
        // now.
        OptionsForm f;
        f.Load(config);
        f.SetText(c.field, c.text);
        std::optional<FormError> e = f.Validate(-1);
        EXPECT_EQ(c.ok, !e) << c.field << " " << c.text;
        if (e) {
            EXPECT_EQ(c.message, e->message_id) << c.text;
            EXPECT_EQ(c.field, e->field);
        }
    }
    OptionsForm f;
    f.Load(config);
    f.SetText(kLineWidth, "0");
    EXPECT_TRUE(f.Validate(-1)->Text().EndsWith("z zakresu 1 do 20"));
    EXPECT_EQ(kPageGraph, f.Validate(-1)->page);
    // The Other page has its own checks only.
    EXPECT_FALSE(f.Validate(kPageOther));
}

TEST_F(OptionsFormTest, DecimalCommaIsNotCutOff) {
    form.SetText(kActivation, "83,1");
    // Validate alone would not tell 83 from 83.1, so the stored value is compared below.
    ASSERT_FALSE(form.Validate(-1));
    form.Store(config);
    EXPECT_DOUBLE_EQ(83.1, config.m_mktActivationEnergy);
}

TEST_F(OptionsFormTest, SeparatorOfAnotherCharacterSelectsNoRadioAndStays) {
    config.SetDecimalSeparator(';');
    form.Load(config);
    EXPECT_EQ(-1, form.Value(kDecimal));
    form.Store(config);
    EXPECT_EQ(';', config.GetDecimalSeparator());
    form.SetValue(kDecimal, 2);
    form.Store(config);
    EXPECT_EQ(',', config.GetDecimalSeparator());
    // Choice 0 stores 0 for the system's own separator, which GetDecimalSeparator then takes from
    // point().
    form.SetValue(kDecimal, 0);
    form.Store(config);
    EXPECT_EQ(0, config.GetConfiguredDecimalSeparator());
    EXPECT_EQ('.', config.GetDecimalSeparator());
}
