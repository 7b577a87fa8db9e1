// The TQ-212's status form (the window of the "Status" command): its layout of
// groups, labels and value displays, and the cells a status record gives
// them.
#pragma once

#include <vector>

#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/devices/recorders/Tq212Status.h"

// The TQ-212 window's controls.
enum Tq212Control : int {
    kTq212Temperature = 2418,
    kTq212Humidity = 2417,
    kTq212TempMin = 1820,
    kTq212TempMax = 1821,
    kTq212HumMin = 1822,
    kTq212HumMax = 1823,
    kTq212Latch = 2305,
    kTq212State = 1365,
    kTq212End = 1367,
    kTq212Interval = 1364,
    kTq212Records = 1366,
    kTq212Memory = 1895,
    kTq212WhenFull = 2299,
    kTq212First = 1672,
    kTq212Last = 1673,
    kTq212Description = 2301,
    kTq212Name = 2300,
    kTq212Serial = 1815,
    kTq212Version = 1814,
    kTq212Calibration = 1817,
    kTq212Clock = 2024,
    kTq212Battery = 1824,
    // Plain statics greyed with the humidity.
    kTq212HumidityLabel = 2320,
    kTq212HumidityUnit = 2331,
    kTq212HumAlarmLabel = 2321,
    kTq212HumMinUnit = 2334,
    kTq212HumMaxUnit = 2335,
};

// The TQ-212 window's texts.
enum Tq212Text : unsigned {
    kTq212WindowCaption = 5183,  // "%s - status rejestratora"
    kTq212WhenFullTip = 1825,
    kTq212DescriptionText = 1176,  // "Opis misji: %s"
    kTq212DescriptionTip = 1824,
    kTq212NameText = 1826,         // "Nazwa: %s"
    kTq212NameTip = 1823,
};

extern const FormWindow k_tq212_form;

// The cells of a record; communicating false blanks and greys them.
std::vector<FormCell> Tq212FormCells(const Tq212Status &status, bool communicating);
