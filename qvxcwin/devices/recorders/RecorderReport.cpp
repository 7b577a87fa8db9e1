/*
 * Opens the report-sheet dialog on a recorder's log once the link check and then the memory test
 * have passed, taking the dialog from the caller's set.
 */
#include "qvxcwin/devices/recorders/RecorderReport.h"

#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/report/CDialogSheet.h"
#include "qvxcwin/res/StringTable.h"

void RunReportSheet(CLogData &log) {
    CDialogSheet dialog(nullptr, log);
    dialog.ShowModal();
}

bool ShowRecorderReport(CDeviceGeneric &device, const std::function<bool()> &has_data, CLogData &log,
                        const RecorderDialogs &dialogs) {
    // A failed link check returns before has_data is asked and shows no message here.
    if (!device.CheckCommunication()) return false;
    if (!has_data()) {
        MessageBox(LoadString(kRecorderMemoryEmpty), wxOK | wxICON_ERROR);
        return false;
    }
    dialogs.report_sheet(log);
    return true;
}
