// String-table texts every device family uses.
#pragma once

enum DeviceText : unsigned {
    kDeviceStatusCommand = 1058,    // "Status"
    kDeviceSavingSettings = 1111,   // "Zapis ustawień ..."
    kDeviceReadingLog = 1099,       // "Odczyt pamięci rejestracji ..."
    kDeviceLogFileFilter = 1398,    // "Pliki QDM (*.qdm)|*.qdm||"
};
