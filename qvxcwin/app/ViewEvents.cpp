/*
 * Defines the event types that the header declares, once for the program.
 */
#include "qvxcwin/app/ViewEvents.h"

wxDEFINE_EVENT(EVT_VIEW_REFRESH, wxCommandEvent);
wxDEFINE_EVENT(EVT_VIEW_DATA_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_VIEW_WINDOWS_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_NEW_DEVICE_KIND, wxCommandEvent);
