// "Alarmy" of simulated meters as a user sees it: the thresholds the
// meter holds in the dialog, new ones typed and sent with OK, and the
// dialog opened again showing what the meter now holds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/meters/MeterAlarms.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/tests/meter_site_helper.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "sim/sim_tq231.h"
#include "sim/sim_tq251.h"

namespace {

wxString Value(wxWindow *dialog, int id) {
    auto *edit = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(id));
    return edit != nullptr ? edit->GetValue() : wxString("<none>");
}

struct Shown {
    wxString title, pressure_low, pressure_high, inside_low, inside_high;
    bool active = false;
};

Shown shown_by(CDialogMeterAlarms *d) {
    auto *active = dynamic_cast<wxCheckBox *>(d->FindWindow(MeterAlarmsForm::k_active));
    return {d->GetTitle(), Value(d, 2542), Value(d, 2276), Value(d, 2541), Value(d, 2275),
            active != nullptr && active->GetValue()};
}

}  // namespace

TEST(MeterAlarmsSite, Tq251ThresholdsAreWrittenAndReadBack) {
    TestFormatOptions options(',');
    ScriptedPrompt prompt;
    SimTq251 sim;
    MeterSimSite site;
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ251", k_tq251_meter));
    ASSERT_TRUE(site.device->IsCommandEnabled(25103));

    Shown before;
    auto first = std::make_unique<WhenShown<CDialogMeterAlarms>>([&before](CDialogMeterAlarms *d) {
        before = shown_by(d);
        dynamic_cast<wxTextCtrl *>(d->FindWindow(2276))->ChangeValue("1033,3");
        dynamic_cast<wxTextCtrl *>(d->FindWindow(2541))->ChangeValue("-12,59");  // truncated to -12,5
        Click(d, wxID_OK);
    });
    ASSERT_TRUE(site.device->OnCommand(25103)) << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
    EXPECT_TRUE(before.title.StartsWith("TQ-251 nr ")) << before.title;
    EXPECT_TRUE(before.active);
    EXPECT_EQ("950,0", before.pressure_low);
    EXPECT_EQ("1050,0", before.pressure_high);
    EXPECT_EQ("-10,0", before.inside_low);
    EXPECT_EQ("40,0", before.inside_high);

    first.reset();
    Shown after;
    WhenShown<CDialogMeterAlarms> second([&after](CDialogMeterAlarms *d) {
        after = shown_by(d);
        d->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(site.device->OnCommand(25103));
    EXPECT_EQ("950,0", after.pressure_low);
    EXPECT_EQ("1033,3", after.pressure_high);
    EXPECT_EQ("-12,5", after.inside_low);
    EXPECT_EQ("40,0", after.inside_high);
    EXPECT_TRUE(prompt.Messages().empty());
    site.Stop();
}

// The TQ-231 meter counts its thresholds in thousandths of a degree: 18,5
// and 30 typed in the dialog reach it as "A1" with "0001" (alarming on),
// then T1 lower and upper as 24-bit hex numbers, 18500 and 30000.
TEST(MeterAlarmsSite, Tq231ThresholdsReachTheMeterInThousandths) {
    TestFormatOptions options(',');
    ScriptedPrompt prompt;
    SimTq231 sim;
    MeterSimSite site;
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ231", k_tq231_meter));
    ASSERT_TRUE(site.device->IsCommandEnabled(23103));
    {
        WhenShown<CDialogMeterAlarms> edit([](CDialogMeterAlarms *d) {
            dynamic_cast<wxCheckBox *>(d->FindWindow(MeterAlarmsForm::k_active))->SetValue(true);
            dynamic_cast<wxTextCtrl *>(d->FindWindow(2163))->ChangeValue("18,5");
            dynamic_cast<wxTextCtrl *>(d->FindWindow(2166))->ChangeValue("30");
            Click(d, wxID_OK);
        });
        ASSERT_TRUE(site.device->OnCommand(23103))
            << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
    }
    EXPECT_EQ("0001"
              "004844"
              "007530",
              sim.Register("A"));
    wxString low, high;
    WhenShown<CDialogMeterAlarms> again([&](CDialogMeterAlarms *d) {
        low = Value(d, 2163);
        high = Value(d, 2166);
        d->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(site.device->OnCommand(23103));
    EXPECT_EQ("18,5", low);
    EXPECT_EQ("30,0", high);
    EXPECT_TRUE(prompt.Messages().empty());
    site.Stop();
}
