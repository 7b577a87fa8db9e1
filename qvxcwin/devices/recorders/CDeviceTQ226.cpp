/*
 * Runs the TQ-205 settings dialog over the TQ-226's form; only OK gives true.
 */
#include "qvxcwin/devices/recorders/CDeviceTQ226.h"

#include "qvxcwin/devices/recorders/CDialogTQ226Settings.h"

bool CDeviceTQ226::RunMissionDialog(Tq205MissionForm &form) {
    CDialogTQ226Settings dialog(nullptr, form);
    return dialog.ShowModal() == wxID_OK;
}
