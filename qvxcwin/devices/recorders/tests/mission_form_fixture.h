// The mission form of either model without a window, with the client's
// decimal comma and day-first dates.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>

#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"

constexpr int64_t k_mission_now = 1767225600;  // 2026-01-01 00:00 UTC

class MissionFormTest : public ::testing::Test, public FormatOptions {
protected:
    void SetUp() override { SetFormatOptions(this); }
    void TearDown() override { SetFormatOptions(nullptr); }
    char DecimalSeparator() const override { return ','; }
    int DateFormat() const override { return 2; }

    // A form over a device with these kinds, shown once, interval 10.
    static std::unique_ptr<Tq205MissionForm> MakeForm(std::initializer_list<uint8_t> kinds, const Tq205Model &model,
                                                      int serial = 0) {
        auto form = std::make_unique<Tq205MissionForm>(model, k_mission_now);
        form->m_status = ValidRecord(kinds);
        form->m_serialNumber = serial;
        form->SetByte(23, 10);
        form->ToFields();
        return form;
    }
    // The start and stop modes chosen, as by a click on a radio.
    static void SetModes(Tq205MissionForm &form, int start, int stop) {
        form.SetValue(Tq205MissionForm::kStartMode, start);
        form.SetValue(Tq205MissionForm::kStopMode, stop);
        form.OnModeChanged();
    }
    static unsigned Message(const std::optional<FormError> &e) { return e ? e->message_id : 0; }
};
