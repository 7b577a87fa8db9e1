// "Raport PDF" of every recorder: the link check, the model's own test that
// its memory holds data ("Pamięć rejestracji jest pusta !" when not), then the report-sheet
// dialog on the device's embedded log.
#pragma once

#include <functional>

class CDeviceGeneric;
class CLogData;

bool ShowRecorderReport(CDeviceGeneric &device, const std::function<bool()> &has_data, CLogData &log);

// Runs the sheet dialog modally; tests replace it (null: the product's).
using ReportSheetRunner = std::function<void(CLogData &log)>;
void SetReportSheetRunner(ReportSheetRunner runner);
