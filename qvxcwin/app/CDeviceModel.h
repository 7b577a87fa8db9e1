// The shape every device model shares until its family's own behaviour is
// there: its command table, and its Status command, which opens the
// model's device window; the Status command is always enabled, the rest
// of the table waits for the family's handlers.
#pragma once

#include "qvxcwin/app/CDeviceGeneric.h"

struct DeviceModelInfo {
    const DeviceCommandRow *commands;
    int32_t status_command;
    const char *status_view;  // view class of the Status window's template
};

class CDeviceModel : public CDeviceGeneric {
public:
    CDeviceModel(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model);

    const DeviceCommandRow *GetCommandTable() override;
    bool IsCommandEnabled(int32_t command) override;
    bool OnCommand(int32_t command) override;

    const DeviceModelInfo &Model() const { return m_model; }

private:
    const DeviceModelInfo &m_model;
};
