// The TQ-226 mission dialog as a user sees it: its own controls and
// captions, both thresholds of every acceleration axis, a threshold out of
// its range refused with the model's message while the dialog stays open,
// and the settings block that OK leaves; also when the device's mission
// start runs it modally.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/CDialogTQ226Settings.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

constexpr int64_t k_now = 1767225600;  // 2026-01-01 00:00 UTC

using D = CDialogTQ226Settings;
using F = Tq205MissionForm;

template <typename T>
T *Control(wxWindow *dialog, int id) {
    auto *c = dynamic_cast<T *>(dialog->FindWindow(id));
    EXPECT_NE(nullptr, c) << id;
    return c;
}

void Toggle(wxWindow *dialog, int id) {
    wxWindow *control = dialog->FindWindow(id);
    ASSERT_NE(nullptr, control) << id;
    wxEventType type = wxEVT_CHECKBOX;
    if (auto *check = dynamic_cast<wxCheckBox *>(control)) {
        check->SetValue(!check->GetValue());
    } else if (auto *radio = dynamic_cast<wxRadioButton *>(control)) {
        radio->SetValue(true);
        type = wxEVT_RADIOBUTTON;
    }
    wxCommandEvent event(type, id);
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

int16_t S16(const uint8_t *bytes, size_t offset) {
    return static_cast<int16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

class Tq226Dialog : public ::testing::Test, public FormatOptions {
protected:
    void SetUp() override { SetFormatOptions(this); }
    void TearDown() override { SetFormatOptions(nullptr); }
    char DecimalSeparator() const override { return ','; }
    int DateFormat() const override { return 2; }

    ManualClock clock{k_now * 1000};
    ScriptedPrompt prompt;
};

// The device with its requests recorded instead of run.
class RecordingDevice : public CDeviceTQ205 {
public:
    explicit RecordingDevice(qvxc_device_t *context) : CDeviceTQ205(context, nullptr, k_tq226_model) {}
    bool RunRequest(const CommandRequest &c) override {
        std::vector<uint8_t> input;
        EXPECT_TRUE(RequestInputBytes(*c.request, input));
        codes.push_back(c.request->code);
        captions.push_back(c.caption);
        inputs.push_back(input);
        return true;
    }
    std::vector<uint32_t> codes;
    std::vector<unsigned> captions;
    std::vector<std::vector<uint8_t>> inputs;
};

}  // namespace

TEST_F(Tq226Dialog, ControlsRowsAndOk) {
    F form(k_tq226_model, k_now);
    form.m_status = ValidRecord({1, 3, 6, 7, 8});
    form.m_serialNumber = 4711;
    form.SetByte(23, 10);
    form.SetS16(36, 2000);  // 20,00 °C
    form.SetByte(7, 1);
    form.SetS16(52 + 6, 15);  // the Y axis: 1,5 g
    form.SetByte(15 + 3, 1);
    D dialog(nullptr, form);
    dialog.Show();
    PumpEvents();

    EXPECT_EQ(wxString("TQ-226 nr 4711 - start rejestracji"), dialog.GetTitle());
    EXPECT_EQ(wxString::FromUTF8("Wyłączanie LCD po 10 minutach"), Control<wxCheckBox>(&dialog, D::kDisplayOff)->GetLabel());
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 61"),
              Control<wxStaticText>(&dialog, D::kDescriptionLeft)->GetLabel());
    EXPECT_EQ(wxString(" 20,00 "), Control<wxTextCtrl>(&dialog, F::k_low_edits[0])->GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(&dialog, F::k_low_checks[0])->GetValue());
    EXPECT_EQ(wxString::FromUTF8("Wilgotność"), Control<wxStaticText>(&dialog, F::k_names[1])->GetLabel());
    EXPECT_EQ(wxString("%"), Control<wxStaticText>(&dialog, F::k_units[1])->GetLabel());
    // Every acceleration axis has both thresholds.
    for (int ch : {2, 3, 4}) {
        EXPECT_TRUE(Control<wxTextCtrl>(&dialog, F::k_low_edits[ch])->IsShown()) << ch;
        EXPECT_TRUE(Control<wxTextCtrl>(&dialog, F::k_high_edits[ch])->IsShown()) << ch;
    }
    EXPECT_EQ(wxString(" 1,5 "), Control<wxTextCtrl>(&dialog, F::k_high_edits[3])->GetValue());
    EXPECT_FALSE(Control<wxStaticText>(&dialog, F::k_names[5])->IsShown());  // no channel
    // The delay is typed only for a delayed start, the moment only for a set one.
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, D::kStartDelay)->IsEnabled());
    Toggle(&dialog, D::kStartDelayed);
    EXPECT_TRUE(Control<wxTextCtrl>(&dialog, D::kStartDelay)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(2813)->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(D::kStartDate)->IsEnabled());
    // Start by key: no start or end at a set time.
    Toggle(&dialog, D::kStopAtTime);
    EXPECT_TRUE(dialog.FindWindow(D::kStopDate)->IsEnabled());
    Toggle(&dialog, F::kStartKey);
    EXPECT_FALSE(Control<wxRadioButton>(&dialog, D::kStopAtTime)->IsEnabled());
    EXPECT_FALSE(Control<wxRadioButton>(&dialog, D::kStartAtTime)->IsEnabled());
    EXPECT_TRUE(Control<wxRadioButton>(&dialog, D::kStopNone)->GetValue());
    Toggle(&dialog, F::kStartKey);
    // One acceleration value: the Y and Z rows go, X becomes the maximum.
    Toggle(&dialog, F::kAccMax);
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, F::k_high_edits[3])->IsShown());
    EXPECT_FALSE(Control<wxStaticText>(&dialog, F::k_names[4])->IsShown());
    EXPECT_EQ(wxString("Przyspieszenie"), Control<wxStaticText>(&dialog, F::k_names[2])->GetLabel());

    // The description takes 61 characters, a line break counting as one.
    auto *description = Control<wxTextCtrl>(&dialog, D::kDescription);
    description->SetValue("a\n" + wxString('x', 70));
    EXPECT_EQ("a\n" + wxString('x', 59), description->GetValue());
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 0"),
              Control<wxStaticText>(&dialog, D::kDescriptionLeft)->GetLabel());

    // A threshold out of range: its message, and the dialog stays.
    Control<wxTextCtrl>(&dialog, D::kStartDelay)->ChangeValue("15");
    Control<wxTextCtrl>(&dialog, F::k_high_edits[0])->ChangeValue("261");
    dialog.OnOK();
    ASSERT_EQ(1u, prompt.shown().size());
    // The row and side named before the message; the edit takes the focus.
    EXPECT_EQ(Control<wxStaticText>(&dialog, F::k_names[0])->GetLabel() + wxString::FromUTF8(" - alarm górny:\n") +
                  LoadString(79),
              prompt.shown()[0].text);
    EXPECT_EQ(Control<wxTextCtrl>(&dialog, F::k_high_edits[0]), wxWindow::FindFocus());
    EXPECT_EQ(wxOK | wxICON_NONE, prompt.shown()[0].style);
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_NE(wxID_OK, dialog.GetReturnCode());

    // Valid entries close it with the settings block.
    Control<wxTextCtrl>(&dialog, F::k_high_edits[0])->ChangeValue("25,5");
    Control<wxCheckBox>(&dialog, F::k_high_checks[0])->SetValue(true);
    Control<wxTextCtrl>(&dialog, F::k_low_edits[1])->ChangeValue("12.5");
    Control<wxTextCtrl>(&dialog, D::kInterval)->ChangeValue("5");
    Control<wxTextCtrl>(&dialog, F::kAlarmDelay)->ChangeValue("3");
    description->SetValue(wxString::FromUTF8("Chłodnia\nA"));
    Control<wxCheckBox>(&dialog, D::kDisplayOff)->SetValue(true);
    Control<wxRadioButton>(&dialog, D::kStopWhenFull)->SetValue(true);
    dialog.OnOK();
    EXPECT_EQ(1u, prompt.shown().size());
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    const uint8_t *b = form.m_settings.data();
    EXPECT_EQ(1, b[0]);  // display off after 10 minutes
    EXPECT_EQ(0, b[1]);
    EXPECT_EQ(0, b[3]);  // stop logging when full
    EXPECT_EQ(1, b[5]);  // the maximum only
    EXPECT_EQ(5, b[23]);
    EXPECT_EQ(3, b[24]);
    EXPECT_EQ(15u, form.U32(28));
    EXPECT_EQ(0u, form.U32(32));
    EXPECT_EQ(1, form.m_startMode);
    EXPECT_EQ(0, form.m_stopMode);
    EXPECT_EQ(2000, S16(b, 36));
    EXPECT_EQ(2550, S16(b, 52));
    EXPECT_EQ(1, b[7]);
    EXPECT_EQ(1, b[15]);
    EXPECT_EQ(125, S16(b, 36 + 2));
    for (size_t ch : {3u, 4u}) {  // the Y and Z axes are sent empty
        EXPECT_EQ(0, S16(b, 36 + 2 * ch));
        EXPECT_EQ(0, S16(b, 52 + 2 * ch));
        EXPECT_EQ(0, b[7 + ch]);
        EXPECT_EQ(0, b[15 + ch]);
    }
    EXPECT_EQ(0, memcmp(b + 68, "Ch\xb3odnia\nA", 11));  // CP1250
}

TEST_F(Tq226Dialog, MissionStartRunsItModally) {
    TempFolder folder;
    GetClientConfig().Load(folder.path());
    qvxc_device_t context;
    memset(&context, 0, sizeof context);
    ASSERT_EQ(0, qvxc_device_open(&context, 1, "rejestrator", "TQ226", "1"));
    Tq205Record r = ValidRecord({2, 5});
    PutU16(r, 2, 2);  // current firmware
    PutU16(r, 14, 815);
    PutU32(r, 100, static_cast<uint32_t>(k_now));
    r[57] = 1;  // memory empty, no mission
    r[136 + 23] = 10;
    ASSERT_EQ(0, SetContextRecord(context, r));
    qvxc_device_lock(&context);
    context.link_state = 0;
    qvxc_device_unlock(&context);
    {
        RecordingDevice device(&context);
        std::vector<wxString> captions;
        bool refused_kept_open = false;
        bool accel_choice_shown = true;
        WhenModal<D>([&](D *dialog) {
            captions.push_back(dialog->GetTitle());
            // No acceleration channel: no choice of one value.
            accel_choice_shown = dialog->FindWindow(F::kAccMax)->IsShown();
            // Light below 0,05 lux: refused, still modal.
            Control<wxTextCtrl>(dialog, F::k_low_edits[1])->ChangeValue("0,04");
            Control<wxTextCtrl>(dialog, F::k_high_edits[1])->ChangeValue("400");
            dialog->OnOK();
            refused_kept_open = dialog->IsModal();
            Control<wxTextCtrl>(dialog, F::k_low_edits[1])->ChangeValue("0,05");
            Control<wxTextCtrl>(dialog, F::k_high_edits[0])->ChangeValue("-12,5");
            dialog->OnOK();
        });
        GetClientConfig().SetInt("TQ-226", "acc_one_param", 0);
        ASSERT_TRUE(device.OnCommand(kTq226CommandBase + CDeviceTQ205::kStartMission));
        ASSERT_EQ(1u, captions.size());
        EXPECT_EQ(wxString("TQ-226 nr 815 - start rejestracji"), captions[0]);
        EXPECT_TRUE(refused_kept_open);
        EXPECT_FALSE(accel_choice_shown);
        ASSERT_EQ(1u, prompt.Messages().size());
        // The light's lower threshold, named before its message.
        EXPECT_TRUE(prompt.Messages()[0].EndsWith(wxString::FromUTF8(" - alarm dolny:\n") + LoadString(83)))
            << prompt.Messages()[0];
        ASSERT_EQ(1u, device.codes.size());
        EXPECT_EQ(3u, device.codes[0]);
        EXPECT_EQ(1932u, device.captions[0]);
        const std::vector<uint8_t> &sent = device.inputs[0];
        ASSERT_EQ(132u, sent.size());
        EXPECT_EQ(-125, S16(sent.data(), 52));
        EXPECT_EQ(50, Tq205DecodeLightLevel(static_cast<uint16_t>(S16(sent.data(), 36 + 2))));
        EXPECT_EQ(400000, Tq205DecodeLightLevel(static_cast<uint16_t>(S16(sent.data(), 52 + 2))));
        EXPECT_EQ(1, sent[23]);  // the interval remembered by default
        EXPECT_EQ(1, sent[5]);   // one acceleration value, as ever without axes
        // Remembered for the next start.
        EXPECT_EQ(-125, GetClientConfig().GetInt("TQ-226", "threshold_hi_0", 0));
    }
    qvxc_device_close(&context);
}
