// The profile "logger.conf" as the program reads it at start: the input is
// the file's text. The recent files, the language, the toolbar and status
// bar switches and the main window's placement (put on desktops of two
// shapes) are read; the placement written back as the program does at exit
// and read again must be the same. A damaged profile must give defaults,
// never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "qvxcwin/app/FramePlacement.h"

namespace {

bool Same(const FramePlacement &a, const FramePlacement &b) {
    return a.status == b.status && a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static wxInitializer library;  // wxWidgets' base, no application
    wxLogNull quiet;
    wxMemoryInputStream in(data, size);
    wxFileConfig profile(in);
    profile.SetPath("/Recent File List");
    wxFileHistory recent(10);
    recent.Load(profile);
    profile.SetPath("/");
    profile.ReadLong("/language/language", -1);
    profile.ReadBool("/BarState/ToolBar", true);
    profile.ReadBool("/BarState/StatusBar", true);
    const FramePlacement stored = ReadFramePlacement(profile);
    PlacementFromProfile(stored, wxRect(0, 0, 1920, 1080), wxPoint(0, 0), wxSize(1920, 1080), wxSize(32, 32));
    PlacementFromProfile(stored, wxRect(-1280, 0, 3200, 1024), wxPoint(0, 24), wxSize(1280, 1024), wxSize(48, 48));
    // Written back at exit, read at the next start.
    WriteFramePlacement(profile, stored);
    profile.SetPath("/Recent File List");
    recent.Save(profile);
    profile.SetPath("/");
    wxMemoryOutputStream out;
    if (!profile.Save(out)) return 0;
    wxMemoryInputStream again(out);
    wxFileConfig next(again);
    if (!Same(stored, ReadFramePlacement(next))) abort();
    return 0;
}
