// "Alarmy" of a simulated TQ-251 as a user sees it: the thresholds the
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
        // The simulator holds 0 for the humidity's thresholds, which the
        // TQ-251 refuses when kept (its lowest is 0,1).
        dynamic_cast<wxTextCtrl *>(d->FindWindow(2537))->ChangeValue("10,0");
        dynamic_cast<wxTextCtrl *>(d->FindWindow(2271))->ChangeValue("90,0");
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

