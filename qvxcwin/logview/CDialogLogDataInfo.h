// "Informacje o pliku rejestracji danych": the properties of the file
// under a data set, each beside its bold caption.
#pragma once

#include <wx/dialog.h>

#include "qvxcwin/logdata/LogDataFileInfo.h"

class CLogData;

class CDialogLogDataInfo : public wxDialog {
public:
    CDialogLogDataInfo(wxWindow *parent, const CLogData &log, const LogDataOptions &options);

    // The value field of a row by its control number (1795 the name ...).
    wxString Value(int id) const;
};
