// The main frame and the child frames as a user sees them: menus, toolbar,
// status panes, placement, the refresh relay, help and device commands.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/controls/PrintableView.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/ViewEvents.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/app/tests/fake_sites_helper.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// A view that counts the refreshes it gets, in a child frame of ours.
class CountingView : public wxView {
public:
    // Bound on the view itself, so the count rises once for each refresh event this view handles.
    // The relay test reads it as proof of delivery.
    CountingView() {
        Bind(EVT_VIEW_REFRESH, [this](wxCommandEvent &) { refreshes++; });
    }
    // The parent is looked up through the application's top window, so MainFrameTest::Open must
    // have set it before a view is created; with any other top window the cast gives nullptr. The
    // content window is a bare child of the frame, there so that the layout test can measure the
    // space left between the bars.
    bool OnCreate(wxDocument *doc, long flags) override {
        if (!wxView::OnCreate(doc, flags)) return false;
        auto *parent = dynamic_cast<wxMDIParentFrame *>(wxTheApp->GetTopWindow());
        frame = new CChildFrame(doc, this, parent, "view");
        content = new wxWindow(frame, wxID_ANY);
        SetFrame(frame);
        frame->Show();
        return true;
    }
    // Pure virtual in wxView, so it needs a body even though these tests draw nothing.
    void OnDraw(wxDC *) override {}
    int refreshes = 0;
    // Not owned: the frame belongs to the window hierarchy and deletes its content window with
    // itself. Both pointers are good only while the document is open.
    CChildFrame *frame = nullptr;
    wxWindow *content = nullptr;
};

// A view with a printout of its own.
class PrintingCountingView : public CountingView, public PrintableView {
public:
    // This answer is what tells the printing test's two kinds of view apart: a CountingView alone
    // has no PrintableView to ask.
    bool CanPrint() const override { return true; }
};

class PlainDocument : public wxDocument {};

// Builds documents and views without wx class info: both class pointers are null, so the two
// DoCreate overrides supply the objects. The base constructor registers the template with the
// manager, which deletes it; tests must not delete it themselves.
class DocTemplateOf : public wxDocTemplate {
public:
    // The device flag picks the document and the prints flag picks the view, independently of each
    // other. For example (manager, false, true) gives the type name "printing", a PlainDocument
    // and a PrintingCountingView.
    DocTemplateOf(wxDocManager *manager, bool device, bool prints = false)
        : wxDocTemplate(manager, "test", "", "", "", device ? "device" : prints ? "printing" : "plain", "view",
                        nullptr, nullptr, wxTEMPLATE_INVISIBLE),
          m_device(device), m_prints(prints) {}
    wxDocument *DoCreateDocument() override {
        // The two new expressions have unrelated pointer types, so one branch is cast to the
        // common base for the conditional to compile.
        return m_device ? static_cast<wxDocument *>(new CDocDevice) : new PlainDocument;
    }
    wxView *DoCreateView() override { return m_prints ? new PrintingCountingView : new CountingView; }

private:
    bool m_device;
    bool m_prints;
};

// Globals outlive a single test, so a test that installs record_help has to clear both lists and
// set the result first.
std::vector<wxString> g_help_files;
std::vector<HelpCall> g_help_calls;
bool g_help_result = true;

// Stands in for the help viewer. File and call are pushed together, so the same index in both
// lists describes one request, and a request is recorded even when the answer is false.
bool record_help(const wxString &file, const HelpCall &call) {
    g_help_files.push_back(file);
    g_help_calls.push_back(call);
    return g_help_result;
}

class MainFrameTest : public ::testing::Test {
protected:
    // The profile becomes the global configuration before the frame is built, so that placement
    // and bar state come from the temporary folder and not from the user's settings. Both
    // templates are registered with the manager before Open hands it to the frame.
    void SetUp() override {
        profile = new wxFileConfig("logger", "QELTRO", folder / "logger.conf", wxString(), wxCONFIG_USE_LOCAL_FILE);
        wxConfigBase::Set(profile);
        manager = new wxDocManager;
        device_template = new DocTemplateOf(manager, true);
        plain_template = new DocTemplateOf(manager, false);
        Open();
    }
    // Order matters: Destroy only schedules the deletion of a top-level window, so events are
    // pumped to finish it before the manager the frame was given goes away. A test that closed the
    // frame itself leaves the pointer null, and the first step is skipped.
    void TearDown() override {
        if (frame != nullptr) frame->Destroy();
        PumpEvents();
        wxTheApp->SetTopWindow(nullptr);
        delete manager;
        // Set returns the configuration installed until now, which is the profile, so this
        // uninstalls and deletes it in one step.
        delete wxConfigBase::Set(nullptr);
        CMainFrame::SetHelpViewer(nullptr);
    }
    // Also called by tests that have closed the first frame, to see what a new one restores from
    // the same profile. The top window is set here because CountingView::OnCreate depends on it.
    void Open() {
        frame = new CMainFrame(manager, "QELTRO RORIZI 2022, wersja 2.1.41", sites);
        wxTheApp->SetTopWindow(frame);
        frame->ShowAtStart();
        PumpEvents();
    }
    // Sends the command straight to the frame, past the menu, so a greyed item does not stop it.
    // The handler has finished when this returns, and no events need pumping.
    void Command(int command) {
        wxCommandEvent event(wxEVT_MENU, MenuId(command));
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
    // Asks as the menu would before it is drawn. A new event starts unchecked, so true means that
    // a handler ticked it.
    bool Checked(int command) {
        wxUpdateUIEvent event(MenuId(command));
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        return event.GetChecked();
    }
    // The view is created inside CreateDocument, along with its child frame, so it can be fetched
    // at once. The result is nullptr if the first view is not a CountingView. Callers close the
    // documents before the test ends, while the main frame still exists.
    CountingView *NewView(DocTemplateOf *t) {
        wxDocument *doc = t->CreateDocument(wxString(), wxDOC_NEW);
        doc->OnNewDocument();
        return dynamic_cast<CountingView *>(doc->GetFirstView());
    }

    // Declared first and so destroyed last, after TearDown has deleted the configuration whose
    // file lies in it.
    TempFolder folder;
    ScriptedPrompt prompt;
    // Passed to each frame. Tests change its fields and then call RefreshDeviceMenu to make the
    // frame look again.
    FakeSites sites;
    wxFileConfig *profile = nullptr;
    wxDocManager *manager = nullptr;
    DocTemplateOf *device_template = nullptr;
    DocTemplateOf *plain_template = nullptr;
    CMainFrame *frame = nullptr;
};

}  // namespace

TEST_F(MainFrameTest, FiveMenusAndTheDeviceMenuGreyedWithoutDevices) {
    wxMenuBar *bar = frame->GetMenuBar();
    ASSERT_EQ(5u, bar->GetMenuCount());
    const char *captions[] = {"&Plik", "&Konfiguracja", "&Urządzenia", "&Widok", "Pomo&c"};
    // The captions hold Polish letters, so they are decoded as UTF-8 explicitly; a plain
    // conversion would depend on the locale.
    for (size_t i = 0; i < 5; i++) EXPECT_EQ(wxString::FromUTF8(captions[i]), bar->GetMenuLabel(i));
    EXPECT_EQ(wxString::FromUTF8("&Otwórz ...\tCtrl+O"), bar->GetLabel(MenuId(57601)));
    EXPECT_EQ(wxString::FromUTF8("Pasek &statusu"), bar->GetLabel(MenuId(59393)));
    EXPECT_EQ(wxString::FromUTF8("Otwórz istniejący plik"), bar->GetHelpString(MenuId(57601)));
    EXPECT_FALSE(bar->IsEnabled(MenuId(57616)));

    // With no devices, the refresh empties the menu and greys it, and its caption loses the
    // mnemonic: "&Urządzenia" becomes "Urządzenia". The menu stays at index 2, so the ones after
    // it do not shift.
    frame->RefreshDeviceMenu();
    EXPECT_EQ(wxString::FromUTF8("Urządzenia"), bar->GetMenuLabel(2));
    EXPECT_FALSE(bar->IsEnabledTop(2));
    EXPECT_EQ(0u, bar->GetMenu(2)->GetMenuItemCount());
    // Devices appear after a configuration change: the same menu, enabled.
    sites.devices = true;
    frame->RefreshDeviceMenu();
    EXPECT_TRUE(bar->IsEnabledTop(2));
    ASSERT_EQ(1u, bar->GetMenu(2)->GetMenuItemCount());
    EXPECT_EQ(MenuId(40001), bar->GetMenu(2)->FindItemByPosition(0)->GetId());
    // Going back to no devices must grey the menu again, so the change works in both directions.
    sites.devices = false;
    frame->RefreshDeviceMenu();
    EXPECT_FALSE(bar->IsEnabledTop(2));
}

// "Ostatnio używane" lists the files opened lately: greyed while there are
// none.
TEST_F(MainFrameTest, RecentFilesAreListedUnderTheirMenuItem) {
    // The item's state is worked out when asked for, so each call sends a new update event instead
    // of reading the menu item.
    auto enabled = [&] {
        wxUpdateUIEvent event(MenuId(57616));
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        return event.GetEnabled();
    };
    ASSERT_NE(nullptr, frame->RecentFilesMenu());
    EXPECT_EQ(0u, frame->RecentFilesMenu()->GetMenuItemCount());
    EXPECT_FALSE(enabled());
    // The file goes to the manager and the frame is not told, yet the item is there on the next
    // line: the submenu must be attached to the manager's own file history.
    manager->AddFileToHistory("/tmp/pomiary.qdm");
    EXPECT_EQ(1u, frame->RecentFilesMenu()->GetMenuItemCount());
    EXPECT_TRUE(frame->RecentFilesMenu()->GetLabelText(wxID_FILE1).Contains("pomiary.qdm"));
    EXPECT_TRUE(enabled());
}

TEST_F(MainFrameTest, ToolbarInItsOrderWithCaptions) {
    wxToolBarBase *toolbar = frame->GetToolBar();
    ASSERT_NE(nullptr, toolbar);
    // Command 0 marks a separator. The two separators count as tools, which makes the total eight
    // and keeps the table index equal to the toolbar position.
    const struct {
        int command;
        const char *label;
    } tools[] = {{57601, "Otwórz"}, {32869, "Zapisz"}, {57607, "Drukuj"}, {0, ""},
                 {32818, "Opcje"},  {32907, "Konfiguracja"}, {0, ""}, {57664, "Info"}};
    ASSERT_EQ(8u, toolbar->GetToolsCount());
    for (size_t i = 0; i < 8; i++) {
        const wxToolBarToolBase *tool = toolbar->GetToolByPos(static_cast<int>(i));
        if (tools[i].command == 0) {
            EXPECT_TRUE(tool->IsSeparator()) << i;
            continue;
        }
        EXPECT_EQ(MenuId(tools[i].command), tool->GetId()) << i;
        EXPECT_EQ(wxString::FromUTF8(tools[i].label), tool->GetLabel()) << i;
    }
    // The short help has its own text, while the long one repeats the help string of the menu item
    // with the same command.
    EXPECT_EQ(wxString::FromUTF8("Otwórz plik"), toolbar->GetToolShortHelp(MenuId(57601)));
    EXPECT_EQ(wxString::FromUTF8("Otwórz istniejący plik"), toolbar->GetToolLongHelp(MenuId(57601)));
    EXPECT_TRUE(toolbar->HasFlag(wxTB_HORZ_LAYOUT));
}

TEST_F(MainFrameTest, TheSecondPaneIsRedAndBoldWhenTheSiteIsNotConnected) {
    XStatusBar *bar = frame->GetXStatusBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_EQ(2, bar->GetPaneCount());
    EXPECT_EQ(1296, bar->GetPaneId(1));
    EXPECT_EQ(wxFONTWEIGHT_BOLD, bar->GetPane(1).m_font.GetWeight());
    EXPECT_EQ(*wxRED, bar->GetPane(1).m_enabledText);
    sites.connection = wxString::FromUTF8("Błąd otwarcia połączenia");
    // Despite its name, this call also brings the connection text into the second pane.
    frame->RefreshDeviceMenu();
    EXPECT_EQ(sites.connection, bar->GetPane(1).m_enabledString);
    wxRect pane;
    bar->GetFieldRect(1, pane);
    // The bar is drawn into an image, so the check covers what is painted and not just the stored
    // text. Asking for more than 10 pure red pixels leaves room for smoothed letter edges, whose
    // colours are blends.
    wxImage image = RenderImage(bar->GetClientSize(), [&](wxDC &dc) { bar->Render(dc); });
    EXPECT_GT(CountPixels(image, pane, *wxRED), 10);
    // Connected: nothing in the pane.
    sites.connection.clear();
    frame->RefreshDeviceMenu();
    image = RenderImage(bar->GetClientSize(), [&](wxDC &dc) { bar->Render(dc); });
    EXPECT_EQ(0, CountPixels(image, pane, *wxRED));
}

TEST_F(MainFrameTest, BarsAreShownAndHiddenFromTheViewMenu) {
    EXPECT_TRUE(Checked(59393));
    // The status bar is toggled twice and ends up shown, the toolbar once and ends up hidden, so
    // the saved state has one value of each kind.
    Command(59393);
    EXPECT_FALSE(frame->GetXStatusBar()->IsShown());
    EXPECT_FALSE(Checked(59393));
    Command(59393);
    EXPECT_TRUE(frame->GetXStatusBar()->IsShown());
    Command(59392);
    EXPECT_FALSE(frame->GetToolBar()->IsShown());
    EXPECT_FALSE(Checked(59392));
    // The bar state is kept with the placement.
    frame->Close(true);
    frame = nullptr;
    PumpEvents();
    // Each default is the opposite of the expected value, so a key that was never written fails
    // the test.
    EXPECT_FALSE(profile->ReadBool("/BarState/ToolBar", true));
    EXPECT_TRUE(profile->ReadBool("/BarState/StatusBar", false));
    Open();
    EXPECT_FALSE(frame->GetToolBar()->IsShown());
}

TEST_F(MainFrameTest, PlacementIsKeptInTheFrameSection) {
    frame->SetSize(wxRect(40, 50, 800, 500));
    PumpEvents();
    // Read back after the events have run, since the window manager may put the frame somewhere
    // other than 40, 50. The saved values are compared with this real position.
    const FramePlacement now = frame->CurrentPlacement();
    frame->Close(true);
    frame = nullptr;
    PumpEvents();
    EXPECT_EQ(1, profile->ReadLong("/Frame/Status", -1));
    EXPECT_EQ(now.left, profile->ReadLong("/Frame/Left", -1));
    EXPECT_EQ(now.top, profile->ReadLong("/Frame/Top", -1));
    // The section stores edges, not a size: a left edge of 40 and a width of 800 give a right edge
    // of 840.
    EXPECT_EQ(now.left + 800, profile->ReadLong("/Frame/Right", -1));
    EXPECT_EQ(now.top + 500, profile->ReadLong("/Frame/Bottom", -1));
    Open();
    EXPECT_EQ(wxSize(800, 500), frame->GetSize());
    // A place off the desktop is not used.
    frame->Destroy();
    // Written after Destroy and before Open, so the new frame is the first to read it. Only the
    // left edge changes; the other edges stay as saved.
    profile->Write("/Frame/Left", 100000);
    Open();
    // The size differs too, which shows that the whole saved placement is dropped and not only its
    // position.
    EXPECT_NE(wxSize(800, 500), frame->GetSize());
}

TEST_F(MainFrameTest, RefreshReachesEveryViewAtOnce) {
    // Without windows nothing is sent (and nothing breaks).
    frame->OnRefresh();
    CountingView *a = NewView(plain_template);
    CountingView *b = NewView(device_template);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // The counts are read with no pumping in between, so the relay must deliver before it returns.
    // The two views belong to different kinds of document, and both must be reached.
    frame->OnRefresh();
    EXPECT_EQ(1, a->refreshes);
    EXPECT_EQ(1, b->refreshes);
    frame->OnRefresh();
    EXPECT_EQ(2, a->refreshes);
    manager->CloseDocuments(true);
}

// "Drukuj" and the preview only for a window that prints a picture of its
// own, never the blank page of one that does not.
TEST_F(MainFrameTest, PrintingIsOfferedOnlyForWindowsThatPrint) {
    auto enabled = [this](int command) {
        wxUpdateUIEvent event(MenuId(command));
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        return event.GetEnabled();
    };
    // No view is active yet, so there is nothing to print.
    EXPECT_FALSE(enabled(57607));
    CountingView *plain = NewView(device_template);
    ASSERT_NE(nullptr, plain);
    // The answer follows the manager's current view, so each view is made current before asking.
    manager->ActivateView(plain);
    EXPECT_FALSE(enabled(57607));
    EXPECT_FALSE(enabled(57609));
    auto *printing_template = new DocTemplateOf(manager, false, true);  // the manager's
    CountingView *printing = NewView(printing_template);
    ASSERT_NE(nullptr, printing);
    manager->ActivateView(printing);
    EXPECT_TRUE(enabled(57607));
    EXPECT_TRUE(enabled(57609));
    manager->CloseDocuments(true);
}

TEST_F(MainFrameTest, DeviceCommandsGoToTheSites) {
    // The first and the last command that are tried, 40000 and 40999, must both arrive unchanged
    // and in the order sent.
    Command(40000);
    Command(40999);
    EXPECT_EQ((std::vector<int>{40000, 40999}), sites.commands);
}

TEST_F(MainFrameTest, HelpShowsTheContentsOrSaysTheFileIsMissing) {
    CMainFrame::SetHelpViewer(record_help);
    g_help_files.clear();
    g_help_calls.clear();
    g_help_result = true;
    frame->SetHelpFile("/opt/logger/doc/logger_pl.chm");
    Command(57670);  // F1
    ASSERT_EQ(1u, g_help_calls.size());
    EXPECT_EQ(wxString("/opt/logger/doc/logger_pl.chm"), g_help_files[0]);
    EXPECT_EQ(0u, g_help_calls[0].command);
    // The second argument is translated on the way: 1 reaches the viewer as command 15, while 42
    // is passed on as its data.
    frame->WinHelp(42, 1);
    EXPECT_EQ(15u, g_help_calls[1].command);
    EXPECT_EQ(42u, g_help_calls[1].data);
    EXPECT_TRUE(prompt.Messages().empty());
    // When the viewer reports failure, the user gets one message that starts with the file's path.
    // Until here no message may have appeared.
    g_help_result = false;
    Command(57667);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith("/opt/logger/doc/logger_pl.chm")) << prompt.Messages()[0];
}

TEST_F(MainFrameTest, AChildFrameHasItsOwnToolbarStatusAndStateLines) {
    CountingView *view = NewView(device_template);
    ASSERT_NE(nullptr, view);
    CChildFrame *child = view->frame;
    child->SetSize(600, 400);
    wxToolBar *toolbar = child->CreateToolBar(128, CChildFrame::kToolbarList | CChildFrame::kToolbarFlat,
                                              CChildFrame::kBarAlignTop);
    ASSERT_NE(nullptr, toolbar);
    EXPECT_EQ(8u, toolbar->GetToolsCount());
    // An id with no toolbar behind it gives nullptr instead of an empty bar.
    EXPECT_EQ(nullptr, child->CreateToolBar(4242, 0, CChildFrame::kBarAlignTop));
    wxStatusBar *status = child->CreateStatusBar();
    ASSERT_NE(nullptr, status);
    XStatusBar *state = child->CreateStateBar();
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(wxFONTWEIGHT_BOLD, state->GetPane(0).m_font.GetWeight());
    // The bars are all created by now; the positions measured below rely on this layout pass.
    child->RecalcLayout();

    child->SetStatusText("Histogram");
    EXPECT_EQ(wxString("Histogram"), status->GetStatusText(0));
    // The second argument picks the colour: true gives red, false gives black again.
    child->SetStateText(wxString::FromUTF8("Brak komunikacji !"), true);
    EXPECT_EQ(*wxRED, state->GetPane(0).m_enabledText);
    wxImage image = RenderImage(state->GetClientSize(), [&](wxDC &dc) { state->Render(dc); });
    EXPECT_GT(CountPixels(image, wxRect(state->GetClientSize()), *wxRED), 10);
    child->SetStateText("Komunikacja: Ok", false);
    EXPECT_EQ(*wxBLACK, state->GetPane(0).m_enabledText);

    // Toolbar on top, the state line over the status line at the bottom,
    // the view's window in between.
    const wxSize size = child->GetClientSize();
    // GetBottom is the last row inside a rectangle, so adding 1 gives the first row below it. A
    // toolbar at y 0 with height 30 has bottom 29, and the content must start at 30. The
    // equalities leave neither gap nor overlap.
    EXPECT_EQ(0, toolbar->GetPosition().y);
    EXPECT_EQ(size.y, status->GetRect().GetBottom() + 1);
    EXPECT_EQ(status->GetPosition().y, state->GetRect().GetBottom() + 1);
    const wxRect content = view->content->GetRect();
    EXPECT_EQ(toolbar->GetRect().GetBottom() + 1, content.y);
    EXPECT_EQ(state->GetPosition().y, content.GetBottom() + 1);
    EXPECT_EQ(size.x, content.width);

    // A toolbar at the bottom sits over the bottom lines.
    toolbar = child->CreateToolBar(128, 0, CChildFrame::kBarAlignBottom);
    child->RecalcLayout();
    EXPECT_EQ(state->GetPosition().y, toolbar->GetRect().GetBottom() + 1);
    EXPECT_EQ(0, view->content->GetPosition().y);
    manager->CloseDocuments(true);
}

TEST_F(MainFrameTest, ADeviceDocumentHoldsItsDeviceAndTellsTheSitesWhenClosed) {
    // The document reports its closing through this global list, so the fake has to be installed
    // before the document is closed.
    SetSiteList(&sites);
    // No real device is needed: the address of the fake serves as a distinct pointer that is
    // stored and compared. It must not be read as a device.
    auto *device = reinterpret_cast<CDeviceGeneric *>(&sites);
    wxDocument *doc = CDocDevice::Open(device_template, device);
    ASSERT_NE(nullptr, doc);
    auto *device_doc = dynamic_cast<CDocDevice *>(doc);
    ASSERT_NE(nullptr, device_doc);
    EXPECT_EQ(device, device_doc->m_pDevice);
    EXPECT_NE(nullptr, doc->GetFirstView());
    // The device is no file: nothing in the recent files.
    EXPECT_EQ(0u, manager->GetHistoryFilesCount());
    EXPECT_TRUE(doc->Close());
    // Deleting the last view deletes the document as well, so from here on doc is only an address
    // to compare.
    doc->DeleteAllViews();
    // The global must not keep pointing at the fake, which ends with this test.
    SetSiteList(nullptr);
    ASSERT_EQ(1u, sites.closed.size());
    EXPECT_EQ(doc, sites.closed[0]);
}
