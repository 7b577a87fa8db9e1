#include "qvxcwin/devices/recorders/CDialogTQ205TreePP.h"

CDialogTQ205TreePP::CDialogTQ205TreePP() {}

CDialogTQ226TreePP::CDialogTQ226TreePP() {}
