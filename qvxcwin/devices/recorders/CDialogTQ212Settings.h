// "Ustawienia" of the TQ-212 (dialog 560): the window over its mission
// form. It moves values in and out and shows what the mode rules enable.
#pragma once

#include <functional>
#include <memory>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/devices/common/MissionTiming.h"
#include "qvxcwin/devices/recorders/Tq212MissionForm.h"

class CDialogTQ212Settings : public CFormDialog {
public:
    // Controls of the pickers and the timing rows' labels.
    enum Control {
        kStartDate = 2559,
        kStartTime = 2560,
        kStopDate = 2561,
        kStopTime = 2562,
        kStartDelayLabel = 25580,
        kStartDelayUnit = 25581,
        kDurationLabel = 25630,
        kDurationUnit = 25631,
    };
    // device_clock: the recorder's clock as OK checks the times against it.
    CDialogTQ212Settings(wxWindow *parent, Tq212MissionForm &form, std::function<int64_t()> device_clock);

    void ModeChanged();
    MissionTimingBox &Timing() { return *m_timing; }

protected:
    std::optional<FormError> Commit() override;

private:
    void ShowState();

    Tq212MissionForm &m_form;
    std::function<int64_t()> m_deviceClock;
    std::unique_ptr<MissionTimingBox> m_timing;
};
