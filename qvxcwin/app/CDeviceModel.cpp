#include "qvxcwin/app/CDeviceModel.h"

#include "qvxcwin/app/DocTemplates.h"

CDeviceModel::CDeviceModel(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model)
    : CDeviceGeneric(context, site), m_model(model) {}

const DeviceCommandRow *CDeviceModel::GetCommandTable() { return m_model.commands; }

bool CDeviceModel::IsCommandEnabled(int32_t command) {
    if (command == m_model.status_command) return true;
    return CDeviceGeneric::IsCommandEnabled(command);
}

bool CDeviceModel::OnCommand(int32_t command) {
    if (command == m_model.status_command) {
        wxDocTemplate *doc_template = FindDocTemplate(m_model.status_view);
        if (doc_template == nullptr) return false;
        OpenView(command, doc_template, false);
        return true;
    }
    return CDeviceGeneric::OnCommand(command);
}
