// "Raport PDF" of every recorder: the link check, the model's own test that
// its memory holds data ("Pamięć rejestracji jest pusta !" when not), then the report-sheet
// dialog on the device's embedded log.
#pragma once

#include <functional>

class CDeviceGeneric;
class CLogData;

// The program's report-sheet dialog, modal over the log.
void RunReportSheet(CLogData &log);

// The dialogs a recorder's shared commands open. Each recorder holds its
// own set (Dialogs()), the program's to begin with; a test sets its own on
// the recorder it drives.
struct RecorderDialogs {
    std::function<void(CLogData &log)> report_sheet = RunReportSheet;
};

bool ShowRecorderReport(CDeviceGeneric &device, const std::function<bool()> &has_data, CLogData &log,
                        const RecorderDialogs &dialogs);
