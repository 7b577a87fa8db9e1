// CDialogTQ205TreePP.h
#pragma once
#include "qvxcwin/app/CDialogTreePP.h"
class CDialogTQ205TreePP : public CDialogTreePP { public: CDialogTQ205TreePP(); };
class CDialogTQ226TreePP : public CDialogTreePP { public: CDialogTQ226TreePP(); };
