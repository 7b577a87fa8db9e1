// The meters' service settings as a user sees them: the dialogs' controls,
// the refusals that keep them open, and, against the simulated TQ-246 and
// TQ-251, settings typed, sent with OK and shown again when the dialog
// opens once more.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "common/tests/test_wait.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/devices/meters/MeterService.h"
#include "qvxcwin/devices/meters/tests/meter_alarms_test_util.h"
#include "qvxcwin/devices/meters/tests/meter_site_helper.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "sim/sim_tq246.h"
#include "sim/sim_tq251.h"

namespace {

wxString U(const char *text) { return wxString::FromUTF8(text); }

// The cast gives null both for a missing control and for one of another kind, and the failure
// names the id. EXPECT is used because gtest's ASSERT macros need a function that returns void.
wxTextCtrl *Edit(wxWindow *dialog, int id) {
    auto *edit = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(id));
    EXPECT_NE(nullptr, edit) << id;
    return edit;
}
// An id has no fixed meaning across dialogs: 2304 is the clock shift on the TQ-246 panel and the
// NTC characteristic on its probe, so a test has to know which dialog it was given.
wxRadioButton *Radio(wxWindow *dialog, int id) {
    auto *radio = dynamic_cast<wxRadioButton *>(dialog->FindWindow(id));
    EXPECT_NE(nullptr, radio) << id;
    return radio;
}
wxCheckBox *Check(wxWindow *dialog, int id) {
    auto *check = dynamic_cast<wxCheckBox *>(dialog->FindWindow(id));
    EXPECT_NE(nullptr, check) << id;
    return check;
}

using ServiceShown = WhenShown<CDialogMeterService>;

// Holds copies of what the controls show, taken while the dialog is open, so the test can compare
// them after the command has returned.
struct Panel246 {
    wxString title, serial, year, shift, curve;
    bool thermometer = false, barometer = false;
};
// Filled by position: the order here must follow the members above. The texts share one type, as
// do the two flags, so a swap would still compile.
Panel246 panel246(CDialogMeterService *d) {
    return {d->GetTitle(),         Edit(d, 2303)->GetValue(), Edit(d, 2422)->GetValue(), Edit(d, 2304)->GetValue(),
            Edit(d, 2663)->GetValue(), Check(d, 2319)->GetValue(), Check(d, 2662)->GetValue()};
}

}  // namespace

// OnCommand runs the dialog to its end before it returns, so the typing happens in a callback that
// was registered beforehand. The test goes through the command twice: first to change the
// settings, then to see what the meter reports back.
TEST(MeterServiceSite, Tq246PanelSettingsAreWrittenAndReadBack) {
    ScriptedPrompt prompt;
    SimTq246 sim;
    // Set before the site starts, so that the register already holds this value at the first
    // contact.
    sim.SetRegister("I", "003C0101001F0010");
    MeterSimSite site;
    // Start can fail fatally inside itself, which would only leave that function; the macro makes
    // this test stop too.
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ246", k_tq246_meter));
    ASSERT_TRUE(site.device->IsCommandEnabled(24602));

    Panel246 before;
    // Held by pointer so that it can be removed before the second callback is registered;
    // otherwise both would be waiting for the same kind of dialog.
    auto first = std::make_unique<ServiceShown>([&](CDialogMeterService *d) {
        before = panel246(d);
        // A year the panel cannot have: refused, the dialog stays.
        Edit(d, 2422)->ChangeValue("1999");
        Click(d, wxID_OK);
        EXPECT_TRUE(d->IsShown());
        // The same dialog goes on after the refusal, and all further entries are made before the
        // second OK. The thermometer is left alone, to show that an untouched option is kept.
        Edit(d, 2422)->ChangeValue("2025");
        Edit(d, 2303)->ChangeValue("4444");
        Edit(d, 2304)->ChangeValue("-5");
        Edit(d, 2663)->ChangeValue("9");
        Check(d, 2662)->SetValue(false);
        Click(d, wxID_OK);
    });
    // The command returns true when the dialog ended with OK and the settings were sent. If it
    // fails, the first message shown to the user is printed as the reason.
    ASSERT_TRUE(site.device->OnCommand(24602)) << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
    EXPECT_EQ(U("miernik - Ustawienia serwisowe panelu"), before.title);
    EXPECT_EQ("4321", before.serial);
    EXPECT_EQ("2022", before.year);
    EXPECT_EQ("-10", before.shift);
    EXPECT_EQ("3", before.curve);
    EXPECT_TRUE(before.thermometer);
    EXPECT_TRUE(before.barometer);
    // Exactly one message: the refusal of the year. The OK that followed must not add another.
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(U("Należy podać właściwy rok dla panelu"), prompt.Messages()[0]);
    first.reset();

    // The head comes again with the next status.
    ASSERT_TRUE(eventually([&] {
        // The new serial number serves as the sign that the write has come back from the meter.
        // Opening the dialog before that could show the old settings.
        const std::optional<MeterStatus> s = site.device->Status();
        return s && s->serial == 4444;
    }));
    Panel246 after;
    ServiceShown second([&after](CDialogMeterService *d) {
        after = panel246(d);
        // Cancel ends the dialog without sending anything, and the command then reports false.
        d->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(site.device->OnCommand(24602));
    EXPECT_EQ("4444", after.serial);
    EXPECT_EQ("2025", after.year);
    EXPECT_EQ("-5", after.shift);
    EXPECT_EQ("9", after.curve);
    // The two options are checked together: one was switched off and the other was not touched.
    EXPECT_TRUE(after.thermometer);
    EXPECT_FALSE(after.barometer);
    site.Stop();
}

TEST(MeterServiceSite, Tq246ProbeT2IsWrittenAndReadBack) {
    ScriptedPrompt prompt;
    SimTq246 sim;
    sim.SetRegister("I", "003C0101001F0010");
    MeterSimSite site;
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ246", k_tq246_meter));
    // Waited for, unlike the panel's command above, because the probe's command becomes available
    // only some time after the start.
    ASSERT_TRUE(eventually([&] { return site.device->IsCommandEnabled(24608); }));

    wxString title, serial, ntc;
    // Both flags start with the opposite of what is expected, so a callback that never ran would
    // fail the checks instead of passing them.
    bool thermometer = false, year_editable = true;
    auto first = std::make_unique<ServiceShown>([&](CDialogMeterService *d) {
        title = d->GetTitle();
        serial = Edit(d, 2303)->GetValue();
        ntc = Edit(d, 2304)->GetValue();
        thermometer = Radio(d, 2419)->GetValue();
        // The calibration year is shown but greyed, as this dialog does not let the user change
        // it.
        year_editable = Edit(d, 2422)->IsEnabled();
        // Choosing one radio button releases the others of its group, so the thermometer needs no
        // step of its own.
        Radio(d, 2420)->SetValue(true);  // "Czarna kula"
        Edit(d, 2303)->ChangeValue("202");
        Edit(d, 2304)->ChangeValue("12");
        Click(d, wxID_OK);
    });
    ASSERT_TRUE(site.device->OnCommand(24608)) << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
    EXPECT_EQ(U("miernik - Ustawienia serwisowe sondy T2"), title);
    EXPECT_EQ("101", serial);
    EXPECT_EQ("7", ntc);
    EXPECT_TRUE(thermometer);
    EXPECT_FALSE(year_editable);
    first.reset();

    ASSERT_TRUE(eventually([&] {
        const std::optional<MeterStatus> s = site.device->Status();
        // The second button of the group is stored as kind 2, and its arrival in the status shows
        // that the new probe settings have been read back.
        return s && s->probe_type == 2;
    }));
    bool globe = false;
    // Writes into the same variables as the first callback. If it did not run, they would still
    // hold "101" and "7" and the comparisons would fail.
    ServiceShown second([&](CDialogMeterService *d) {
        serial = Edit(d, 2303)->GetValue();
        ntc = Edit(d, 2304)->GetValue();
        globe = Radio(d, 2420)->GetValue();
        d->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(site.device->OnCommand(24608));
    EXPECT_EQ("202", serial);
    EXPECT_EQ("12", ntc);
    EXPECT_TRUE(globe);
    // Neither the valid entries nor the cancelled second dialog may put a message before the user.
    EXPECT_TRUE(prompt.Messages().empty());
    site.Stop();
}

TEST(MeterServiceSite, Tq251PanelSettingsAreWrittenAndReadBack) {
    ScriptedPrompt prompt;
    SimTq251 sim;
    MeterSimSite site;
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ251", k_tq251_meter));
    // The panel's command is expected to be ready as soon as the start has finished, so there is
    // no waiting here.
    ASSERT_TRUE(site.device->IsCommandEnabled(25102));

    wxString serial_before;
    auto first = std::make_unique<ServiceShown>([&](CDialogMeterService *d) {
        serial_before = Edit(d, 2303)->GetValue();
        // The TQ-251 has no version to choose.
        EXPECT_EQ(nullptr, d->FindWindow(2419));
        Edit(d, 2303)->ChangeValue("1357");
        Edit(d, 2423)->ChangeValue("7");
        Click(d, wxID_OK);
    });
    ASSERT_TRUE(site.device->OnCommand(25102)) << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
    first.reset();
    // Makes sure the simulator did not start with 1357; the wait below would then succeed at once
    // and prove nothing.
    EXPECT_NE("1357", serial_before);

    ASSERT_TRUE(eventually([&] {
        const std::optional<MeterStatus> s = site.device->Status();
        // Only the serial number is waited for; the month was sent in the same OK and is checked
        // in the reopened dialog.
        return s && s->serial == 1357;
    }));
    wxString serial_after, month_after;
    ServiceShown second([&](CDialogMeterService *d) {
        serial_after = Edit(d, 2303)->GetValue();
        month_after = Edit(d, 2423)->GetValue();
        d->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(site.device->OnCommand(25102));
    EXPECT_EQ("1357", serial_after);
    EXPECT_EQ("7", month_after);
    EXPECT_TRUE(prompt.Messages().empty());
    site.Stop();
}

// The TQ-231 from revision 20: two versions and the precision mark; a
// letter of neither selects none; "Ustaw bieżącą datę" sets the date alone.
TEST(MeterServiceDialog, Tq231PanelVersionsAndTheCurrentDate) {
    ScriptedPrompt prompt;
    // The letter 'C' belongs to the older panels only, so the dialog opens with no version chosen,
    // while the precision mark is on.
    tq231_service_settings_t in{.version = {.minor = 1, .major = 2, .variant = 'C', .vs = 20, .precision = 1},
                                .date = {2019, 11}, .serial = 55, .clock_correction = 4};
    // The dialog works on this very form, and the result is read from it after OK, so it has to
    // outlive the dialog and is declared first.
    MeterServiceForm form(k_tq231r20_panel_service, RecordBytes(in));
    CDialogMeterService dialog(nullptr, MeterServiceTitle(k_tq231r20_panel_service, "miernik"), form, 20);
    // Shown without a modal loop, so the test keeps control and can look at the controls between
    // steps; PumpEvents handles the events that showing has queued.
    dialog.Show();
    PumpEvents();
    EXPECT_EQ("TQ-231D", Radio(&dialog, 2420)->GetLabel());
    // From revision 20 on there are two versions, so the third button of the older panels must be
    // absent and not merely greyed.
    EXPECT_EQ(nullptr, dialog.FindWindow(2421));
    EXPECT_FALSE(Radio(&dialog, 2419)->GetValue());
    EXPECT_FALSE(Radio(&dialog, 2420)->GetValue());
    EXPECT_TRUE(Check(&dialog, 2489)->GetValue());
    EXPECT_TRUE(Check(&dialog, 2489)->IsEnabled());
    EXPECT_EQ(U("Przesunięcie zegara DeltaTime <-256; 255>"), Edit(&dialog, 2304)->GetName());

    {
        // The clock is set only for the click on the date button, whose handler reads it; the date
        // then stays in the fields as text.
        ManualClock clock{int64_t{1767225600} * 1000 + 13 * 3600 * 1000};  // 2026-01-01
        // Typed before the click, to show that the date button leaves unsaved entries alone.
        Edit(&dialog, 2303)->ChangeValue("56");
        Click(&dialog, 2417);
    }
    EXPECT_EQ("2026", Edit(&dialog, 2422)->GetValue());
    EXPECT_EQ("1", Edit(&dialog, 2423)->GetValue());
    EXPECT_EQ("56", Edit(&dialog, 2303)->GetValue());
    EXPECT_EQ("4", Edit(&dialog, 2304)->GetValue());

    // OnOK is called directly, and the same event serves for the refusal and for the OK that
    // passes.
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(U("Należy wybrać typ panelu"), prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    Radio(&dialog, 2420)->SetValue(true);
    Check(&dialog, 2489)->SetValue(false);
    dialog.OnOK(ok);
    // There is no ShowModal here to give the result back, so it is taken from the dialog's return
    // code.
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    const tq231_service_settings_t out = RecordOf<tq231_service_settings_t>(form);
    EXPECT_EQ('D', out.version.variant);
    EXPECT_EQ(0, out.version.precision);
    EXPECT_EQ(2026, out.date.year);
    EXPECT_EQ(1, out.date.month);
    EXPECT_EQ(56, out.serial);
    EXPECT_EQ(0, out.version.minor);
}

// Below revision 10 the TQ-235 is greyed, yet a TQ-235 stays chosen.
TEST(MeterServiceDialog, Tq231ProbeOnOldFirmware) {
    ScriptedPrompt prompt;
    // Filled by position: type 4, year 2020, month 6, serial number 321, probe present.
    const tq231_probe_settings_t in{4, 2020, 6, 321, 1};
    MeterServiceForm form(k_tq231_probe_service, RecordBytes(in));
    // The last argument is the firmware revision; 9 is the highest that still greys the TQ-235.
    CDialogMeterService dialog(nullptr, MeterServiceTitle(k_tq231_probe_service, "miernik"), form, 9);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(U("miernik - Ustawienia serwisowe sondy"), dialog.GetTitle());
    // Greying stops the user from choosing the type but must not clear it. Were the button both
    // greyed and released, OK would refuse with no type chosen, or another type would replace the
    // probe's own.
    EXPECT_FALSE(Radio(&dialog, 2424)->IsEnabled());
    EXPECT_TRUE(Radio(&dialog, 2424)->GetValue());
    EXPECT_FALSE(Edit(&dialog, 2422)->IsEnabled());
    EXPECT_EQ("2020", Edit(&dialog, 2422)->GetValue());
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_TRUE(prompt.Messages().empty());
    // Button 3 was turned back into type 4, so the probe keeps its type through an OK without
    // changes.
    EXPECT_EQ(4, RecordOf<tq231_probe_settings_t>(form).version);
}
