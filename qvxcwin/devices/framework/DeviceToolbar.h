// The toolbar of a device window, built from the device's menu items: the
// toolbar's commands and separators, and the button of the remaining
// commands; each button's tooltip is its caption. Its commands go to the
// site list like the device menu's.
#pragma once

class CChildFrame;
class CDeviceGeneric;
class wxToolBar;

// nullptr when no item of the device is for the toolbar.
wxToolBar *CreateDeviceToolbar(CChildFrame *frame, CDeviceGeneric *device);
