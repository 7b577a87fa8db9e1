/*
 * Drives the graph settings dialog, its axis range and profile name dialogs, and the graph's
 * document view as real wx windows, checking both what they show and what they write back. Tests
 * act by setting controls, sending hand-made events or calling the view's tool handler, then pump
 * the event queue before reading the result. A scripted prompt stands in for message, colour and
 * file choosers, and a manual clock fixes the present, so answers and times are known in advance.
 * Both fixtures draw on the same small log, whose records run from 06:00 to 10:00.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/docmdi.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "qvxcwin/controls/CListControlWithColor.h"
#include "qvxcwin/graph/CDialogLogDataGraph.h"
#include "qvxcwin/graph/CViewLogDataGraph.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/graph/tests/graph_fixture.h"
#include "qvxcwin/testing/LabelFit.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"

using namespace graph_fixture;

namespace {

// A screen picture for a person to look at, when asked for one.
void KeepScreen(const char *name) {
    // Without this variable the helper returns at once, so ordinary runs neither wait nor start
    // another program.
    const char *folder = std::getenv("QVX_KEEP_PICTURES");
    if (folder == nullptr) return;
    // Only for a person's eyes: time for the windows to be painted.
    for (int i = 0; i < 100; i++) {
        // A hundred rounds of 10 ms give about one second. The true argument makes a nested Yield
        // return quietly instead of asserting.
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    const std::string command = std::string("import -window root ") + folder + "/" + name + ".png";
    // ADD_FAILURE marks the test as failed but lets it go on, so the remaining checks still run.
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
}

// Hands a button event straight to the handler, which runs before ProcessEvent returns. No mouse
// is involved, so a disabled button would respond as well; where the enabled state matters, a test
// has to check it separately.
void Click(wxWindow *button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    PumpEvents();
}

wxString ListText(wxListCtrl *list, long row, int column = 0) { return list->GetItemText(row, column); }

// The dialog edits the fixture's own form, so a test prepares the form before Open and reads the
// outcome from it afterwards.
class GraphDialogWindow : public ::testing::Test {
protected:
    // The range reaches half an hour beyond the first and last records on both sides, so it
    // differs from the range the log has available.
    void SetUp() override {
        form.m_logData = log.get();
        form.m_from = At(5, 30);
        form.m_to = At(10, 30);
    }
    void Open() {
        dialog = new CDialogLogDataGraph(nullptr, form);
        dialog->Show();
        PumpEvents();
    }
    // Destroy may put off the deletion of a top-level window, so the pump lets it finish while the
    // form, log and prompt still exist. The pointer is null in tests that build another dialog
    // instead.
    void TearDown() override {
        if (dialog != nullptr) dialog->Destroy();
        PumpEvents();
    }
    wxWindow *Control(int id) { return dialog->FindWindow(id); }

    // At gives seconds and the clock takes milliseconds, hence the factor; the present is 12:00 on
    // the fixture's day.
    ManualClock clock{At(12) * 1000};
    ScriptedPrompt prompt;
    // Declared before the form, which keeps a plain pointer to it: members are destroyed in
    // reverse order, so the log outlives the form.
    std::unique_ptr<CLogDataNoFile> log = Log();
    GraphDialogForm form;
    CDialogLogDataGraph *dialog = nullptr;
};

}  // namespace

TEST_F(GraphDialogWindow, ANewGraphPicksSeriesIntoItsLists) {
    Open();
    EXPECT_EQ(wxString("Konfiguracja wykresu"), dialog->GetTitle());
    EXPECT_EQ(wxString::FromUTF8("Pokaż"), Control(wxID_OK)->GetLabel());
    EXPECT_EQ(wxString("Zamknij"), Control(wxID_CANCEL)->GetLabel());
    wxListCtrl *available = dialog->AvailableList();
    ASSERT_EQ(3, available->GetItemCount());
    EXPECT_EQ(wxString("t"), ListText(available, 0));
    EXPECT_EQ(wxString("t max"), ListText(available, 2));
    // Nothing is selected in any list yet, so the buttons that act on a row or profile have no
    // target.
    for (int id : {kGraphAdd, kGraphRemove, kGraphChangeColour, kGraphChangeAxis, kGraphDeleteProfile})
        EXPECT_FALSE(Control(id)->IsEnabled()) << id;
    // The requested range is not the available one: "od ... do ..." with
    // both pickers usable.
    EXPECT_EQ(1, dialog->PresetChoice()->GetSelection());
    EXPECT_TRUE(Control(kGraphFromDate)->IsEnabled());
    // The first record is at 06:00, although the form asks for 05:30.
    EXPECT_EQ(wxString("2024.05.01 06:00:00"), dynamic_cast<wxStaticText *>(Control(kGraphAvailableFrom))->GetLabel());

    // Selecting a row enables "->"; a double click moves it.
    available->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The selection notice has to be handled before the button's state can be trusted.
    PumpEvents();
    EXPECT_TRUE(Control(kGraphAdd)->IsEnabled());
    Click(Control(kGraphAdd));
    wxListCtrl *selected = dialog->SelectedList();
    ASSERT_EQ(1, selected->GetItemCount());
    EXPECT_EQ(wxString("t2"), ListText(selected, 0));
    // The item data holds the colour as a COLORREF, with red in the lowest byte, so 0x0000FF is
    // pure red.
    EXPECT_EQ(0x0000FFL, selected->GetItemData(0));  // red, the first free colour on black
    ASSERT_EQ(1, dialog->AxisList()->GetItemCount());
    EXPECT_EQ(wxString("t"), ListText(dialog->AxisList(), 0));
    EXPECT_EQ(wxString::FromUTF8("°C"), ListText(dialog->AxisList(), 0, 1));
    EXPECT_EQ(wxString("auto"), ListText(dialog->AxisList(), 0, 2));
    // The double click is sent as an activation event naming row 0, "t", which lands behind the
    // "t2" already chosen.
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, available->GetId());
    activate.SetEventObject(available);
    activate.m_itemIndex = 0;
    available->GetEventHandler()->ProcessEvent(activate);
    PumpEvents();
    EXPECT_EQ(2, selected->GetItemCount());
    EXPECT_EQ(wxString("t"), ListText(selected, 1));
    KeepScreen("graph_dialog");

    // "ostatnia godzina": the X axis of 60 minutes.
    dialog->PresetChoice()->SetSelection(4);
    // SetSelection changes the choice without sending an event, so the event is built by hand for
    // the dialog to react.
    wxCommandEvent choose(wxEVT_CHOICE, kGraphPreset);
    choose.SetEventObject(dialog->PresetChoice());
    choose.SetInt(4);
    dialog->PresetChoice()->GetEventHandler()->ProcessEvent(choose);
    PumpEvents();
    EXPECT_TRUE(dynamic_cast<wxRadioButton *>(Control(1427))->GetValue());
    EXPECT_EQ(wxString("60"), dynamic_cast<wxTextCtrl *>(Control(kGraphXAxisLength))->GetValue());
    EXPECT_TRUE(Control(kGraphXAxisLength)->IsEnabled());
    EXPECT_FALSE(Control(kGraphXAxisStep)->IsEnabled());
    EXPECT_FALSE(Control(kGraphFromDate)->IsEnabled());

    Click(Control(wxID_OK));
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_EQ(wxID_OK, dialog->GetReturnCode());
    EXPECT_EQ(1, form.m_xAxisMode);
    EXPECT_EQ(60, form.m_xAxisLength);
    // The hour is counted back from the clock: 12:00 less 60 minutes gives 11:00, replacing the
    // 05:30 and 10:30 set at the start.
    EXPECT_EQ(At(11), form.m_from);
    EXPECT_EQ(At(12), form.m_to);
    EXPECT_EQ(2u, form.m_seriesList.series.size());
}

// With nothing selected, OK must give one message and leave the dialog shown, without a return
// code of wxID_OK.
TEST_F(GraphDialogWindow, OkWithoutSeriesKeepsTheDialogOpen) {
    Open();
    Click(Control(wxID_OK));
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Nie wybrano żadnych kolumn !"), prompt.Messages()[0]);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_NE(wxID_OK, dialog->GetReturnCode());
}

TEST_F(GraphDialogWindow, AnOpenGraphsDialogShowsItsSeriesFirst) {
    // The series and edit mode go into the form before Open, because the dialog fills its lists
    // and button labels from them.
    form.m_seriesList.AddSeries(*log, 0, "t2", 0x123456);
    form.m_editMode = 1;
    form.m_useCaptions = 0;
    Open();
    EXPECT_EQ(wxString("Ok"), Control(wxID_OK)->GetLabel());
    EXPECT_EQ(wxString("Anuluj"), Control(wxID_CANCEL)->GetLabel());
    ASSERT_EQ(1, dialog->SelectedList()->GetItemCount());
    EXPECT_EQ(0x123456L, dialog->SelectedList()->GetItemData(0));
    // The colour cell is a swatch of that colour in a black frame.
    wxImage swatch = CListControlWithColor::Swatch(0x123456, wxSize(24, 12)).ConvertToImage();
    // The COLORREF 0x123456 splits from the low byte up: red 0x56, green 0x34, blue 0x12.
    EXPECT_EQ(wxColour(0x56, 0x34, 0x12), PixelAt(swatch, 12, 6));
    EXPECT_EQ(*wxBLACK, PixelAt(swatch, 1, 6));
    // A new colour for the selected row.
    dialog->SelectedList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpEvents();
    ASSERT_TRUE(Control(kGraphChangeColour)->IsEnabled());
    // The answer is queued before the click, since the colour is asked for while the click is
    // being handled.
    prompt.AnswerColour(0x00FF00);
    Click(Control(kGraphChangeColour));
    EXPECT_EQ(0x00FF00L, dialog->SelectedList()->GetItemData(0));
    // The new colour is already in the form here, before OK is pressed.
    EXPECT_EQ(0x00FF00u, form.m_seriesList.GetSeriesColour("t2"));
}

TEST_F(GraphDialogWindow, TheAxisRangeDialogChecksItsNumbers) {
    AxisRangeForm range;
    range.m_axisName = "t";
    // The literal is split because a hex escape takes every hex digit that follows, and C is one.
    range.m_unit = "\xb0" "C";
    range.m_decimals = 1;
    range.m_auto = 0;
    // Limits are whole numbers scaled by the decimals: with one decimal, 200 is shown as "20,0".
    range.m_min = 200;
    range.m_max = 300;
    range.Load();
    auto *axis = new CDialogLogDataGraphAxisRange(nullptr, range);
    axis->Show();
    PumpEvents();
    EXPECT_EQ(wxString("Zakres osi Y wykresu"), axis->GetTitle());
    auto *min = dynamic_cast<wxTextCtrl *>(axis->FindWindow(AxisRangeForm::kMin));
    auto *max = dynamic_cast<wxTextCtrl *>(axis->FindWindow(AxisRangeForm::kMax));
    EXPECT_EQ(wxString("20,0"), min->GetValue());
    EXPECT_TRUE(min->IsEnabled());
    // Both texts are valid numbers, but 30 is above 20, so the order check must refuse them.
    min->SetValue("30");
    max->SetValue("20");
    Click(axis->FindWindow(wxID_OK));
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Wartość minimum musi być mniejsza od maksimum !"), prompt.Messages()[0]);
    EXPECT_TRUE(axis->IsShown());
    // "3x" is no number, so this brings the other message and puts the focus in the faulty field.
    max->SetValue("3x");
    Click(axis->FindWindow(wxID_OK));
    EXPECT_EQ(wxString::FromUTF8("Wprowadź poprawną liczbę !"), prompt.Messages()[1]);
    EXPECT_EQ(max, wxWindow::FindFocus());
    // The comma is the decimal sign: "35,5" is stored as 355, and the "30" left in the minimum as
    // 300.
    max->SetValue("35,5");
    Click(axis->FindWindow(wxID_OK));
    EXPECT_EQ(wxID_OK, axis->GetReturnCode());
    EXPECT_EQ(300, range.m_min);
    EXPECT_EQ(355, range.m_max);
    axis->Destroy();
    PumpEvents();
}

// OK stays disabled until a name is typed, and the text is checked when OK is pressed. CP1250 has
// the euro sign but no Cyrillic, so the first name is refused with a message showing the letter,
// while the second, slash included, passes unchanged.
TEST_F(GraphDialogWindow, AProfileNeedsANameCp1250CanHold) {
    FormModel name_form;
    auto *names = new CDialogLogDataProfileSave(nullptr, name_form);
    names->Show();
    PumpEvents();
    EXPECT_FALSE(names->FindWindow(wxID_OK)->IsEnabled());
    names->NameField()->SetValue("H");
    PumpEvents();
    EXPECT_TRUE(names->FindWindow(wxID_OK)->IsEnabled());
    names->NameField()->SetValue(wxString::FromUTF8("Hala €ю"));
    Click(names->FindWindow(wxID_OK));
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].Contains(wxString::FromUTF8("ю")));
    EXPECT_TRUE(names->IsShown());
    names->NameField()->SetValue(wxString::FromUTF8("Hala / 2 €"));
    Click(names->FindWindow(wxID_OK));
    EXPECT_EQ(wxID_OK, names->GetReturnCode());
    EXPECT_EQ(wxString::FromUTF8("Hala / 2 €"), name_form.Text(CDialogLogDataProfileSave::kName));
    names->Destroy();
    PumpEvents();
}

namespace {

// At its first size every label is whole and inside the dialog, the
// minutes beside the time-axis fields too.
TEST_F(GraphDialogWindow, EveryLabelIsWholeAndInsideTheDialog) {
    Open();
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // labels concerned.
    EXPECT_EQ(std::vector<std::string>{}, CutLabels(dialog));
}

// The least document the view can work with: it only hands out a log that the fixture owns.
class GraphDocument : public wxDocument, public LogDataGraphDocument {
public:
    CLogData *GetGraphLogData() override { return log; }
    CLogData *log = nullptr;
};

class GraphView : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new wxDocManager;
        parent = new wxDocMDIParentFrame(manager, nullptr, wxID_ANY, "logger", wxDefaultPosition, wxSize(1000, 760));
        wxTheApp->SetTopWindow(parent);
        parent->Show();
        document = new GraphDocument;
        document->log = log.get();
        PumpEvents();
    }
    // The windows go first, while the document and manager they refer to still exist. A test that
    // has deleted its view sets document to null, which makes the delete here harmless.
    void TearDown() override {
        parent->Destroy();
        PumpEvents();
        wxTheApp->SetTopWindow(nullptr);
        delete document;
        delete manager;
    }
    // A graph window of t from 05:30 to 10:30, as the document sets it up
    // before the view's initial update.
    bool OpenView() {
        view = new CViewLogDataGraph;
        view->SetDocument(document);
        // A false result stops the test at its ASSERT_TRUE, before anything uses the missing
        // window.
        if (!view->OnCreate(document, 0)) return false;
        GraphModel &m = view->Graph().model();
        m.m_timeFrom = At(5, 30);
        m.m_timeTo = At(10, 30);
        m.m_seriesList.AddSeries(*log, 0, "t", kRed);
        view->InitialUpdate();
        PumpEvents();
        return true;
    }
    // Reads the toolbar button itself, not the model, so the tests can see whether the two agree.
    bool IsChecked(int tool) {
        return view->Window()->ToolBar()->GetToolState(GraphWindowId(tool));
    }

    std::unique_ptr<CLogDataNoFile> log = Log();
    wxDocManager *manager = nullptr;
    wxDocMDIParentFrame *parent = nullptr;
    GraphDocument *document = nullptr;
    CViewLogDataGraph *view = nullptr;
};

}  // namespace

TEST_F(GraphView, AGraphWindowWithItsToolbarAndTitle) {
    EXPECT_EQ(wxString::FromUTF8("Wykres z historii pomiarów"), GraphViewTitle(nullptr));
    ASSERT_TRUE(OpenView());
    CGraphCtrl &graph = view->Graph();
    EXPECT_EQ(wxString::FromUTF8("Wykres z historii pomiarów (Hala 2)"), document->GetTitle());
    EXPECT_TRUE(graph.model().m_shortMenu);
    EXPECT_EQ(log.get(), graph.model().m_logData);
    // The tools, a separator and "Zapisz do pliku".
    EXPECT_EQ(5u, graph.BuildContextMenu()->GetMenuItemCount());
    ASSERT_NE(nullptr, view->Window()->StatusBar());
    wxToolBar *tools = view->Window()->ToolBar();
    // GetToolsCount includes separators: 12 less 3 leaves 9.
    EXPECT_EQ(9, tools->GetToolsCount() - 3);  // nine buttons, three separators
    EXPECT_EQ(wxString("Ustawienia"), tools->FindById(GraphWindowId(CGraphViewWindow::kSettings))->GetLabel());
    EXPECT_EQ(wxString("Drukuj"), tools->FindById(GraphWindowId(CGraphViewWindow::kPrint))->GetLabel());
    EXPECT_EQ(wxString("Min/Max/") + wxString::FromUTF8("Śr"),
              tools->FindById(GraphWindowId(CGraphViewWindow::kMinMax))->GetLabel());
    EXPECT_TRUE(IsChecked(CGraphViewWindow::kLegend));
    EXPECT_TRUE(IsChecked(CGraphViewWindow::kInfo));
    EXPECT_FALSE(IsChecked(CGraphViewWindow::kZoomIn));
    view->Window()->OnTool(CGraphViewWindow::kLegend);
    // Zoom in and zoom out exclude each other, so choosing one must release the other's button.
    view->Window()->OnTool(CGraphViewWindow::kZoomIn);
    EXPECT_FALSE(graph.model().m_showLegend);
    EXPECT_FALSE(IsChecked(CGraphViewWindow::kLegend));
    EXPECT_TRUE(IsChecked(CGraphViewWindow::kZoomIn));
    view->Window()->OnTool(CGraphViewWindow::kZoomOut);
    EXPECT_FALSE(IsChecked(CGraphViewWindow::kZoomIn));
    EXPECT_TRUE(IsChecked(CGraphViewWindow::kZoomOut));
    KeepScreen("graph_view");
    // A change of data or options: the next paint draws afresh.
    graph.model().m_dirty = false;
    // The flag is cleared by hand just before, so only this call can have set it again.
    view->OnDataChanged();
    EXPECT_TRUE(graph.model().m_dirty);
    // "Ustawienia" runs the settings over the graph's series.
    SetGraphSettingsRunner([&](wxWindow *, GraphDialogForm &f) {
        f.Init();  // what the dialog does first
        EXPECT_EQ(1, f.m_editMode);
        EXPECT_EQ(1u, f.lists.selected.size());
        // The graph opened with "t" alone; moving one more series across gives the two expected
        // below.
        f.MoveToSelected(0);
        f.m_preset = kPresetFromTo;
        f.SetValue(kGraphXAxisMode, 1);
        f.SetText(kGraphXAxisLength, "60");
        return f.Accept();
    });
    view->Window()->OnTool(CGraphViewWindow::kSettings);
    // The runner is set outside the fixture and would otherwise stay in place for later tests.
    SetGraphSettingsRunner(nullptr);
    EXPECT_EQ(2u, graph.model().m_seriesList.series.size());
    // The 60 minutes entered above arrive as 3600 seconds.
    EXPECT_EQ(3600, graph.model().m_windowSpan);
    EXPECT_EQ(1, graph.model().m_zoomState);
    view->Close(true);
    delete view;  // the last view takes its document with it
    document = nullptr;
}

// "Zapisz" (the toolbar's and the context menu's) writes the graph as the
// window shows it into a JPEG file of the window's size, in the folder the
// save dialog starts in next time.
TEST_F(GraphView, SaveWritesTheGraphAsAJpegOfTheWindowsSize) {
    ASSERT_TRUE(OpenView());
    CGraphCtrl &graph = view->Graph();
    view->Window()->SetSize(800, 600);
    view->Window()->Layout();
    // The new size has to settle first, because the picture is later compared with the graph's
    // client area.
    PumpEvents();
    TempFolder folder;
    ScriptedPrompt prompt;
    prompt.AnswerFile(wxString(folder / "wykres.jpg"));
    // The offered name has the fixed, sortable date form whatever form the
    // user chose for dates on screen.
    ManualClock clock{At(12, 3) * 1000 + 250};
    // Registers itself while it lives and withdraws in its destructor, so the changed date form
    // ends with this test. The other options come from the base class.
    struct ShortDates : GraphEnvironment {
        ShortDates() { SetGraphEnvironment(this); }
        ~ShortDates() override { SetGraphEnvironment(nullptr); }
        GraphOptions Options() const override {
            GraphOptions o = GraphEnvironment::Options();
            o.data.date_time_text = [](int64_t) { return std::string("12/18/26 02:38:46"); };
            return o;
        }
    } short_dates;
    view->Window()->OnTool(CGraphViewWindow::kSave);
    ASSERT_EQ(1u, prompt.shown().size());
    EXPECT_EQ("jpg", prompt.shown()[0].file.default_extension);
    EXPECT_EQ(wxString("logger_2024.05.01_12-03-00.jpg"), prompt.shown()[0].file.name);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(folder / "wykres.jpg", wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(graph.GetClientSize(), image.GetSize());
    EXPECT_GT(graph.GetClientSize().x, 100);
    // The red series is in the picture.
    int red = 0;
    // JPEG is lossy and smears thin lines, so nearly red pixels count too.
    for (int y = 0; y < image.GetHeight(); y++)
        for (int x = 0; x < image.GetWidth(); x++)
            if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60) red++;
    EXPECT_GT(red, 20);
    // The context menu's command asks again, from that folder; Cancel
    // writes nothing.
    graph.OnCommand(kGraphCmdSave);
    ASSERT_EQ(2u, prompt.shown().size());
    EXPECT_EQ(wxString(folder.path()), prompt.shown()[1].file.folder);
    view->Close(true);
    delete view;
    // The view took the document with it, so TearDown must not delete it again.
    document = nullptr;
}
