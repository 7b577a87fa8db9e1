// "Informacje o pliku rejestracji danych": the properties of the file
// under a data set, each beside its bold caption, and the counts of the
// records a user should know of (out of time order, beyond their channel's
// limits).
#pragma once

#include <wx/dialog.h>

#include "qvxcwin/logdata/LogDataFileInfo.h"

class CLogData;

class CDialogLogDataInfo : public wxDialog {
public:
    enum : int { kOutOfOrderCaption = 1811, kOutOfOrder = 1812, kOutOfRangeCaption = 1813, kOutOfRange = 1814 };

    CDialogLogDataInfo(wxWindow *parent, CLogData &log, const LogDataOptions &options);

    // The value field of a row by its control number (1795 the name ...).
    wxString Value(int id) const;
};
