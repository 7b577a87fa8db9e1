#include "qvxcwin/devices/recorders/RecorderReport.h"

#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/report/CDialogSheet.h"
#include "qvxcwin/res/StringTable.h"

namespace {

ReportSheetRunner g_runner;

void run_sheet(CLogData &log) {
    CDialogSheet dialog(nullptr, log);
    dialog.ShowModal();
}

}  // namespace

void SetReportSheetRunner(ReportSheetRunner runner) { g_runner = std::move(runner); }

bool ShowRecorderReport(CDeviceGeneric &device, const std::function<bool()> &has_data, CLogData &log) {
    if (!device.CheckCommunication()) return false;
    if (!has_data()) {
        MessageBox(LoadString(kRecorderMemoryEmpty), wxOK | wxICON_ERROR);
        return false;
    }
    if (g_runner) g_runner(log);
    else run_sheet(log);
    return true;
}
