// Command numbers of the application's commands, and their window ids.
//
// wxWidgets takes menu ids below 0x7FFF only and keeps 4999-5999 for its
// own; the framework's command numbers (57600 and up, 59392 and up) and the
// application's (32818 and up) are given ids of the block from
// k_mapped_base on, one per command in the table of CommandIds.cpp; the
// device-menu numbers 40000-40999 take the ids from k_device_base on. Every
// other number is its own id.
#pragma once

enum AppCommand {
    kCmdFileNew = 57600,
    kCmdFileOpen = 57601,
    kCmdFilePrintSetup = 57606,
    kCmdFilePrint = 57607,
    kCmdAbout = 57664,
    kCmdAppExit = 57665,
    kCmdFileSave = 32869,
    kCmdOptions = 32818,
    kCmdDeviceConfiguration = 32907,
    kCmdLanguage = 32921,
    kCmdHelp = 32942,
    kCmdRemoteHelp = 32984,
};

constexpr int k_mapped_base = 30000;
constexpr int k_device_first = 40000;
constexpr int k_device_last = 40999;
constexpr int k_device_base = 31000;

// The window id of a command number; -1 (wxID_NONE) for a number that has
// no id (above 0x7FFF or reserved, and not in the table).
int MenuId(int command);
// The command number of a window id.
int CommandOf(int menu_id);
