// The rows of the "Zaawansowane" page of the TQ-237 and TQ-423 windows, as
// one list over their status record: the twins differ only in rows their
// record has (the hub's inputs, the panel's probe and battery current).
#pragma once

#include "qvxcwin/devices/common/StatusTree.h"
#include "qvxcwin/devices/recorders/Tq237Status.h"

const StatusTreeTable<Tq237Status> &Tq237Tree();
