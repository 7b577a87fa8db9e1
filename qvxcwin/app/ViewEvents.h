// What the application tells every view: refresh from the current state
// (the sites' poll), the log data or the options changed, and a device's
// value-window selection changed.
#pragma once

#include <wx/event.h>

wxDECLARE_EVENT(EVT_VIEW_REFRESH, wxCommandEvent);
wxDECLARE_EVENT(EVT_VIEW_DATA_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_VIEW_WINDOWS_CHANGED, wxCommandEvent);
// To the main window: a device reported another kind.
wxDECLARE_EVENT(EVT_NEW_DEVICE_KIND, wxCommandEvent);
