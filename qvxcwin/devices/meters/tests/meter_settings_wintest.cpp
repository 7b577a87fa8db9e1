// The meters' user settings dialogs as a user sees them: what the controls
// show and which take input, a refusal that keeps the dialog open, and,
// against each simulated meter, settings written with OK and shown again
// when the dialog is opened anew.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CDurationCtrl.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/MeterSettings.h"
#include "qvxcwin/devices/meters/tests/meter_site_helper.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/PolishTexts.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"
#include "server/drivers/tq231/tests/tq231_log_helper.h"
#include "server/drivers/tq241/tests/tq241_log_helper.h"
#include "sim/sim_tq231.h"
#include "sim/sim_tq241.h"
#include "sim/sim_tq246.h"
#include "sim/sim_tq251.h"

namespace {

using F = MeterSettingsForm;

// FindWindow gives null for an id the dialog lacks, and the cast gives null for a control of
// another class. The tests use the result of these three helpers without a check of their own, so
// an id passed here must name a control of that very kind.
wxTextCtrl *Edit(wxWindow *dialog, int id) { return dynamic_cast<wxTextCtrl *>(dialog->FindWindow(id)); }
wxCheckBox *Check(wxWindow *dialog, int id) { return dynamic_cast<wxCheckBox *>(dialog->FindWindow(id)); }
wxRadioButton *Radio(wxWindow *dialog, int id) { return dynamic_cast<wxRadioButton *>(dialog->FindWindow(id)); }

// Does what a click does. SetValue changes the box without sending an event, so the dialog would
// not learn of it; the event is therefore built by hand, with the box as its source and the new
// state as its number, and handled before Tick returns. The ASSERT leaves this helper only, not
// the calling test.
void Tick(wxWindow *dialog, int id, bool on) {
    wxCheckBox *box = Check(dialog, id);
    ASSERT_NE(nullptr, box);
    box->SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(box);
    click.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(click);
}

using SettingsShown = WhenShown<CDialogMeterSettings>;

// A TQ-251 panel that stops logging by itself after 10 minutes.
std::vector<uint8_t> Tq251PanelBytes() {
    // Power-off on, 10 minutes, coarse resolution, and an auto-stop of 64799 s, which is 17 * 3600
    // + 59 * 60 + 59: the longest time the dialog accepts.
    Tq251PanelRecord record{1, 10, 0, 64799};
    std::vector<uint8_t> bytes(sizeof record);
    memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

}  // namespace

TEST(MeterSettingsDialog, Tq251AutoStopAndARefusal) {
    TestFormatOptions options(',');
    MeterSettingsForm form(k_tq251_settings_table, Tq251PanelBytes());
    CDialogMeterSettings dialog(nullptr, MeterSettingsCaption(k_tq251_settings_table, "miernik"), form);
    // Shown without a modal loop, so the test keeps control: it can set fields, call OnOK itself
    // and look at the dialog between two attempts.
    dialog.Show();
    dialog.InitDialog();
    PumpEvents();
    EXPECT_EQ(wxString("miernik - Ustawienia"), dialog.GetTitle());
    EXPECT_EQ(wxString("10"), Edit(&dialog, F::k_minutes)->GetValue());
    EXPECT_TRUE(Edit(&dialog, F::k_minutes)->IsEnabled());
    EXPECT_TRUE(Radio(&dialog, 2486)->GetValue());
    EXPECT_EQ(wxString::FromUTF8("0,01 °C"), Radio(&dialog, 2487)->GetLabel());
    auto *picker = dynamic_cast<CDurationCtrl *>(dialog.FindWindow(F::k_auto_stop));
    ASSERT_NE(nullptr, picker);
    EXPECT_EQ(64799, picker->GetSeconds());
    EXPECT_TRUE(picker->IsEnabled());
    EXPECT_EQ(wxString::FromUTF8("Automatyczne wyłączanie - Czas wyłączenia"),
              Edit(&dialog, F::k_minutes)->GetName());

    // The picker follows its check box both ways. It has to be ticked again here, since the
    // refusal below depends on the auto-stop being in use.
    Tick(&dialog, F::k_second_check, false);
    EXPECT_FALSE(picker->IsEnabled());
    Tick(&dialog, F::k_second_check, true);
    // 18 * 3600 is 64800, one second past the upper limit of 17:59:59.
    picker->SetSeconds(18 * 3600);

    ScriptedPrompt prompt;
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    // The refusal goes to the scripted prompt as a message, so the test can go on. Refused means
    // exactly one message and a dialog that is still open.
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Czas Auto-Stop powinien zawierać się w przedziale od 1 do 17:59:59"),
              prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());

    // Switched off, the power-off minutes need no number.
    Tick(&dialog, F::k_first_check, false);
    EXPECT_FALSE(Edit(&dialog, F::k_minutes)->IsEnabled());
    // No number at all, but the field is disabled with its box unticked, so OK must not read it.
    // The record then holds 0 for both the switch and the minutes, not the earlier 10.
    Edit(&dialog, F::k_minutes)->ChangeValue("abc");
    // 1:01:01, that is 3661 s; hours, minutes and seconds are all different from zero, so a part
    // lost on the way to the record would show.
    picker->SetSeconds(3600 + 60 + 1);
    Radio(&dialog, 2487)->SetValue(true);
    dialog.OnOK(ok);
    // Still the one message of the first attempt: the second OK added none.
    EXPECT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    Tq251PanelRecord out{};
    memcpy(&out, form.Record().data(), sizeof out);
    EXPECT_EQ(0, out.auto_off);
    EXPECT_EQ(0, out.auto_off_minutes);
    EXPECT_EQ(1, out.high_resolution);
    EXPECT_EQ(3661, out.auto_stop);
}

TEST(MeterSettingsDialog, Tq246WithoutBacklightOption) {
    TestFormatOptions options(',');
    // Bytes 3 and 4 come in as 1 and 5, yet the second box is shown unticked and its minutes are
    // empty.
    MeterSettingsForm form(k_tq246_settings_table, {1, 10, 0, 1, 5, 0});
    CDialogMeterSettings dialog(nullptr, MeterSettingsCaption(k_tq246_settings_table, "miernik"), form);
    dialog.Show();
    dialog.InitDialog();
    PumpEvents();
    EXPECT_FALSE(Check(&dialog, F::k_second_check)->IsEnabled());
    EXPECT_FALSE(Check(&dialog, F::k_second_check)->GetValue());
    EXPECT_FALSE(Edit(&dialog, F::k_backlight_minutes)->IsEnabled());
    EXPECT_TRUE(Edit(&dialog, F::k_backlight_minutes)->GetValue().empty());
    EXPECT_TRUE(Radio(&dialog, 2486)->GetValue());
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    // What the dialog cannot offer is written as off: bytes 3 and 4 go out as 0 and the others are
    // unchanged.
    EXPECT_EQ((std::vector<uint8_t>{1, 10, 0, 0, 0, 0}), form.Record());
}

TEST(MeterSettingsSite, Tq246SettingsAreWrittenAndReadBack) {
    TestFormatOptions options(',');
    ScriptedPrompt prompt;
    SimTq246 sim;
    sim.SetRegister("I", "003C0101001F0010");  // something logged: the site helper waits for it
    MeterSimSite site;
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ246", k_tq246_meter));
    ASSERT_TRUE(site.device->IsCommandEnabled(24615));

    wxString minutes_before;
    bool fine_before = false;
    // Held by pointer so that first.reset() can end it before the second callback is made;
    // otherwise both would be in place when the dialog opens again.
    auto first = std::make_unique<SettingsShown>([&](CDialogMeterSettings *d) {
        minutes_before = Edit(d, F::k_minutes)->GetValue();
        fine_before = Radio(d, 2487)->GetValue();
        Edit(d, F::k_minutes)->ChangeValue("25");
        Radio(d, 2486)->SetValue(true);
        Click(d, wxID_OK);
    });
    // The callback runs while the dialog is open inside this call, so the variables it captured by
    // reference are filled when the checks below read them. True means the settings went out; on
    // failure the first prompt message is printed.
    ASSERT_TRUE(site.device->OnCommand(24615)) << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
    EXPECT_EQ(wxString("10"), minutes_before);
    EXPECT_TRUE(fine_before);

    first.reset();
    wxString minutes_after;
    bool coarse_after = false;
    SettingsShown second([&](CDialogMeterSettings *d) {
        minutes_after = Edit(d, F::k_minutes)->GetValue();
        coarse_after = Radio(d, 2486)->GetValue();
        d->EndModal(wxID_CANCEL);
    });
    // Leaving with Cancel makes the command return false, which is the expected result here. The
    // callback has already noted what the reopened dialog showed.
    EXPECT_FALSE(site.device->OnCommand(24615));
    EXPECT_EQ(wxString("25"), minutes_after);
    EXPECT_TRUE(coarse_after);
    EXPECT_TRUE(prompt.Messages().empty());
    site.Stop();
}

TEST(MeterSettingsSite, Tq251v2PressureAndCrossSectionAreWrittenAndReadBack) {
    TestFormatOptions options(',');
    ScriptedPrompt prompt;
    SimTq251v2 sim;
    // The memory is filled with 0xFF and only its beginning is replaced by the page below; the
    // site helper needs something logged before it lets the test go on.
    std::vector<uint8_t> image(SimTq251v2::kMemorySize, 0xFF);
    const uint8_t page[] = {0xB6, 0x01, 0x30, 0xE8, 0x75, 0x80, 0x00, 0x3C, 0x00, 0x08, 0x66, 0x27, 0x94, 0x01, 0xC7};
    std::copy(std::begin(page), std::end(page), image.begin());
    sim.SetMemory(image);
    MeterSimSite site;
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ251v2", k_tq251v2_meter));
    ASSERT_TRUE(site.device->IsCommandEnabled(25163));

    wxString pressure_before, duct_before;
    auto first = std::make_unique<SettingsShown>([&](CDialogMeterSettings *d) {
        pressure_before = Edit(d, F::k_pressure)->GetValue();
        duct_before = Edit(d, F::k_duct)->GetValue();
        // One decimal, as the field holds: more would be refused.
        Edit(d, F::k_pressure)->ChangeValue("1013.3");
        // Typed with a comma, while the pressure above has a point: both are accepted under the
        // comma option. They come back as 1013,3 and 0,5000, with the option's separator and the
        // field's own number of decimals.
        Edit(d, F::k_duct)->ChangeValue("0,5");
        Click(d, wxID_OK);
    });
    ASSERT_TRUE(site.device->OnCommand(25163)) << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
    EXPECT_EQ(wxString("1014,5"), pressure_before);
    EXPECT_EQ(wxString("0,0100"), duct_before);

    first.reset();
    wxString pressure_after, duct_after;
    SettingsShown second([&](CDialogMeterSettings *d) {
        pressure_after = Edit(d, F::k_pressure)->GetValue();
        duct_after = Edit(d, F::k_duct)->GetValue();
        d->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(site.device->OnCommand(25163));
    EXPECT_EQ(wxString("1013,3"), pressure_after);
    EXPECT_EQ(wxString("0,5000"), duct_after);
    EXPECT_TRUE(prompt.Messages().empty());
    site.Stop();
}

// The power-off of the TQ-231 ("Ustawienia"), TQ-241 ("Ustawienia
// wyłączania") and TQ-251 ("Ustawienia"): 10 minutes in the meter, 25 sent.
TEST(MeterSettingsSite, PowerOffIsWrittenAndReadBack) {
    TestFormatOptions options(',');
    // Midnight UTC on 1 January 2026.
    constexpr uint32_t k_start = 1767225600;
    SimTq231 sim231;
    sim231.SetMemory(tq231_image_of({{1, false, false, false, 0, k_start, 60, {{2150, 0, 0}, {2160, 0, 0}}}}));
    SimTq241 sim241;
    sim241.SetMemory(tq241_image_of({{3, true, true, 0, k_start, 30, {{2150, 1890, 455}}}}));
    SimTq251 sim251;
    sim251.SetMemory(Tq251PressureImage());
    // The entries hold references, so the simulators are declared outside the loop and outlive
    // each site that is started on them.
    const struct {
        SimDevice &sim;
        const char *type;
        const MeterModel &model;
        int32_t command;
    } cases[] = {
        {sim231, "TQ231", k_tq231_meter, 23109},
        {sim241, "TQ241", k_tq241_meter, 24114},
        {sim251, "TQ251", k_tq251_meter, 25109},
    };
    // Each meter gets a prompt and a site of its own, and Stop closes the site before the next one
    // starts. A failed ASSERT ends the whole test, so the meters after it are not tried.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        ScriptedPrompt prompt;
        MeterSimSite site;
        ASSERT_NO_FATAL_FAILURE(site.Start(c.sim, c.type, c.model));
        ASSERT_TRUE(site.device->IsCommandEnabled(c.command));
        wxString before, after;
        {
            // The inner blocks end the first callback before the second is made, as first.reset()
            // does in the tests above.
            SettingsShown first([&](CDialogMeterSettings *d) {
                before = Edit(d, F::k_minutes)->GetValue();
                Edit(d, F::k_minutes)->ChangeValue("25");
                Click(d, wxID_OK);
            });
            EXPECT_TRUE(site.device->OnCommand(c.command))
                << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
        }
        {
            SettingsShown second([&](CDialogMeterSettings *d) {
                after = Edit(d, F::k_minutes)->GetValue();
                d->EndModal(wxID_CANCEL);
            });
            EXPECT_FALSE(site.device->OnCommand(c.command));
        }
        EXPECT_EQ(wxString("10"), before);
        EXPECT_EQ(wxString("25"), after);
        EXPECT_TRUE(prompt.Messages().empty());
        site.Stop();
    }
}

// With English chosen (the catalogue that ships), the meter's settings
// dialog shows no Polish text of the program's own.
TEST(MeterSettingsDialog, InEnglishItShowsNoPolishText) {
    TestFormatOptions options(',');
    // Installed before the form and the dialog are made, so they are built with the English
    // catalogue. Without it the check below would say nothing about the translation, hence the
    // ASSERT.
    ASSERT_TRUE(InstallLanguage(1, QVX_PROGRAM_FOLDER).program) << QVX_PROGRAM_FOLDER "/lang/en/logger.mo";
    {
        // The block destroys the dialog before the language is removed. PolishTexts is compared as
        // a list, so a failure prints the texts it found.
        MeterSettingsForm form(k_tq251_settings_table, Tq251PanelBytes());
        CDialogMeterSettings dialog(nullptr, MeterSettingsCaption(k_tq251_settings_table, "TQ-251"), form);
        dialog.InitDialog();
        // The title, captions, groups and choices.
        EXPECT_EQ(std::vector<wxString>{}, PolishTexts(&dialog));
    }
    // The language outlasts this test's own objects, and other tests here expect Polish texts.
    RemoveLanguage();
}
