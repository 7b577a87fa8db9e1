// The options dialog's form: the client options as the texts and choices of
// its three pages (Wykres, Formaty, Inne ustawienia), its checks in page
// order, and the way back into the options on OK.
#pragma once

#include "qvxcwin/controls/FormModel.h"

class ClientConfig;

// Fields are the controls' numbers.
enum OptionsField {
    kMargin = 1097,        // automatic range margin, %
    kDrawPoint = 2129,     // point-joining gap, min
    kLineWidth = 2130,
    kLegend = 1100,
    kMinMax = 1114,
    kGridX = 1103,
    kGridY = 1113,
    kScheme = 1106,        // 0 white on black, 1 black on white, 2 chosen
    kBkColor = 1101,
    kFgColor = 1102,
    kDecimal = 1120,       // 0 system, 1 point, 2 comma, -1 another character
    kList = 1124,
    kDate = 1128,
    kTime = 1132,
    kActivation = 2569,
    kGasConstant = 2570,
};

enum OptionsPage { kPageGraph = 0, kPageFormats = 1, kPageOther = 2 };

class OptionsForm : public FormModel {
public:
    OptionsForm();
    void Load(const ClientConfig &config);
    // Only after the form passed every step.
    void Store(ClientConfig &config) const;

    // The colour scheme that the two colours make.
    static int SchemeOf(int32_t foreground, int32_t background);
};
