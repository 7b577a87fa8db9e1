/*
 * Defines the event type by which a flat header notifies its parent.
 */
#include "qvxcwin/controls/CFlatHeaderCtrlEvent.h"

wxDEFINE_EVENT(qvxEVT_FLATHEADER_NOTIFY, CFlatHeaderCtrlEvent);
