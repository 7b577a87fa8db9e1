// What the application tells every view: refresh from the current state
// (the sites' poll), and the log data or the options changed.
#pragma once

#include <wx/event.h>

wxDECLARE_EVENT(EVT_VIEW_REFRESH, wxCommandEvent);
wxDECLARE_EVENT(EVT_VIEW_DATA_CHANGED, wxCommandEvent);
