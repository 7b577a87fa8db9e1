// The contents of the alarm and software-alarm windows without their
// windows: one row per episode of every series of the listed type, the
// rows of a preselected series selected, and the window's texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "qvxcwin/logview/LogDataPages.h"

class CLogData;

struct AlarmRow {
    wxString cells[4];  // series, text, time of occurrence, duration
    bool selected = false;
};

// The rows of every episode of every non-empty series of the type (3
// alarms, 5 software alarms), in directory and then stored order; a row
// is selected when its series' name equals selected exactly. Throws
// CLogDataException, keeping the rows read before in *rows.
void FillAlarmRows(CLogData &log, uint32_t type, const std::optional<std::string> &selected,
                   std::vector<AlarmRow> *rows);

// The four columns of a list whose client area is width wide.
std::vector<PageColumn> AlarmColumns(int width);
// "Alarmy (%s)" (or the software alarms' title) with the data set's name,
// "Alarmy" without one.
wxString AlarmWindowTitle(const CLogData &log, bool soft);
// The data set's full title, shown in the information field.
wxString AlarmInfoText(const CLogData &log);
// "Ilość alarmów: %u", with ", zaznaczonych: %u" when rows are selected.
wxString AlarmStatusText(size_t rows, size_t selected);
// The page header of the printed list: the information text with its tabs
// turned into blanks.
wxString AlarmPrintHeader(const wxString &info);
