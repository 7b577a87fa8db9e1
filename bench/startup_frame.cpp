// The baseline of startup_bench: a bare toolkit frame of the main window's
// size, started and shown the way the program is.
#include <wx/frame.h>
#include <wx/wx.h>

class FrameApp : public wxApp {
public:
    bool OnInit() override {
        auto *frame = new wxFrame(nullptr, wxID_ANY, "frame", wxDefaultPosition, wxSize(1024, 700));
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(FrameApp);
