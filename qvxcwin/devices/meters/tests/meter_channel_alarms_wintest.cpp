// "Alarmy" of the simulated TQ-246 and TQ-251v2 as a user sees it: with
// alarming on, a channel's thresholds typed and sent with OK, and the
// dialog opened again showing what the meter now holds.
#include <gtest/gtest.h>

#include <memory>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/meters/MeterAlarms.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/tests/meter_site_helper.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "sim/sim_models.h"

namespace {

wxTextCtrl *Edit(wxWindow *dialog, int id) { return dynamic_cast<wxTextCtrl *>(dialog->FindWindow(id)); }

struct Case {
    const char *sim, *type;
    const MeterModel &model;
    int command;
    int lower, upper;  // the edits of a channel the simulator measures
    const char *lower_text, *upper_text;
};

class MeterChannelAlarmsSite : public ::testing::Test {
protected:
    void TearDown() override { site.Stop(); }

    void WrittenAndReadBack(const Case &c) {
        sim_model_find(c.sim)->make(bench);
        ASSERT_NO_FATAL_FAILURE(site.Start(*bench.device, c.type, c.model));
        ASSERT_TRUE(site.device->IsCommandEnabled(c.command));

        bool enabled = false;
        auto first = std::make_unique<WhenShown<CDialogMeterAlarms>>([&](CDialogMeterAlarms *d) {
            auto *active = dynamic_cast<wxCheckBox *>(d->FindWindow(MeterAlarmsForm::k_active));
            active->SetValue(true);
            wxCommandEvent click(wxEVT_CHECKBOX, MeterAlarmsForm::k_active);
            click.SetEventObject(active);
            click.SetInt(1);
            active->GetEventHandler()->ProcessEvent(click);
            enabled = Edit(d, c.lower)->IsEnabled() && Edit(d, c.upper)->IsEnabled();
            Edit(d, c.lower)->ChangeValue(c.lower_text);
            Edit(d, c.upper)->ChangeValue(c.upper_text);
            // The simulator holds 0,0 hPa as the pressure's thresholds: shown
            // as they are, refused by their row when kept.
            prompt.AnswerMessage(wxID_OK);
            Click(d, wxID_OK);
            refused_while_open = d->IsModal();
            Edit(d, k_pressure_lower)->ChangeValue("950,0");
            Edit(d, k_pressure_upper)->ChangeValue("1050,0");
            Click(d, wxID_OK);
        });
        ASSERT_TRUE(site.device->OnCommand(c.command))
            << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
        EXPECT_TRUE(enabled);
        EXPECT_TRUE(refused_while_open);
        ASSERT_EQ(1u, prompt.Messages().size());
        EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Ciśnienie - alarm dolny:\n")))
            << prompt.Messages()[0];

        first.reset();
        wxString lower, upper;
        bool active = false;
        WhenShown<CDialogMeterAlarms> second([&](CDialogMeterAlarms *d) {
            active = dynamic_cast<wxCheckBox *>(d->FindWindow(MeterAlarmsForm::k_active))->GetValue();
            lower = Edit(d, c.lower)->GetValue();
            upper = Edit(d, c.upper)->GetValue();
            d->EndModal(wxID_CANCEL);
        });
        EXPECT_FALSE(site.device->OnCommand(c.command));
        EXPECT_TRUE(active);
        EXPECT_EQ(wxString(c.lower_text), lower);
        EXPECT_EQ(wxString(c.upper_text), upper);
        EXPECT_EQ(1u, prompt.Messages().size());
    }

    // The pressure row's edits, in both models.
    static constexpr int k_pressure_lower = 2633, k_pressure_upper = 2634;
    bool refused_while_open = false;
    TestFormatOptions options{','};
    SimBench bench;  // outlives the site that runs it
    MeterSimSite site;
    ScriptedPrompt prompt;
};

// T1: hundredths shown as tenths.
TEST_F(MeterChannelAlarmsSite, Tq246) {
    WrittenAndReadBack({"tq246", "TQ246", k_tq246_meter, 24603, 2622, 2623, "-12,5", "31,7"});
}

// The temperature in tenths.
TEST_F(MeterChannelAlarmsSite, Tq251v2) {
    WrittenAndReadBack({"tq251v2", "TQ251v2", k_tq251v2_meter, 25153, 2536, 2270, "-7,3", "42,1"});
}

}  // namespace
