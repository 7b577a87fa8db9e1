// The chooser, the sheet editor and the sheet dialog as a user sees them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <wx/stattext.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <wx/dcmemory.h>

#include <cmath>
#include <random>

#include "common/time_calendar.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/graph/GraphPainter.h"
#include "qvxcwin/logdata/GraphModel.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/report/CDialogLogDataVars.h"
#include "qvxcwin/report/CDialogSheet.h"
#include "qvxcwin/report/CDialogSiteSheetConfig.h"
#include "qvxcwin/report/CSheetPdf.h"
#include "qvxcwin/report/PainterGraphRenderer.h"
#include "qvxcwin/report/tests/pdf_tools.h"
#include "qvxcwin/report/ReportSheet.h"
#include "qvxcwin/report/tests/report_test_util.h"
#include "qvxcwin/testing/LabelFit.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// Decodes the literal as UTF-8 whatever the current locale; a plain char literal would be
// converted through the locale and could lose the Polish letters.
wxString U(const char *utf8) { return wxString::FromUTF8(utf8); }

// Seconds since the epoch for a local wall-clock time, in the 32 bits that the records' time
// stamps use here.
uint32_t Local(int y, int mo, int d, int h, int mi) { return static_cast<uint32_t>(time_make_local(y, mo, d, h, mi, 0)); }

// Reads one column from top to bottom. Spaces at both ends are stripped, so a comparison does not
// depend on how a row is indented.
std::vector<wxString> Items(wxListCtrl *list, int column = 0) {
    std::vector<wxString> out;
    for (long i = 0; i < list->GetItemCount(); i++) out.push_back(list->GetItemText(i, column).Strip(wxString::both));
    return out;
}

// The event is handled before this returns, so a test can check the outcome at once. IsEnabled()
// is not consulted here; tests that care check it themselves. A missing button fails the test but
// leaves only this helper, and the caller runs on.
void Click(wxWindow *parent, int id) {
    wxWindow *button = parent->FindWindow(id);
    ASSERT_NE(nullptr, button);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// SetValue() changes the box without sending an event, so the event a user's click would cause is
// sent by hand, with the new state in its int.
void Check(wxWindow *parent, int id, bool value) {
    auto *box = dynamic_cast<wxCheckBox *>(parent->FindWindow(id));
    ASSERT_NE(nullptr, box);
    box->SetValue(value);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(box);
    click.SetInt(value ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(click);
}

// As with the check box, SetSelection() sends nothing, so the handler runs only because of the
// event made here.
void Choose(wxChoice *choice, int item) {
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(item);
    choice->GetEventHandler()->ProcessEvent(event);
}

// Every test starts with a log of four series held without a file, two saved sheets in the
// configuration and an empty images folder. Dialogs are locals of the tests, so they are gone
// before the log and the environment they use.
class SheetWindows : public ::testing::Test {
protected:
    void SetUp() override {
        log->OpenNoFile();
        log->m_name = "test";
        qdb_entry_t *cache = nullptr;
        for (const char *name : {"t", "rh", "1/rh", "alarm/rh"}) {
            // Starts at null for each name, so nothing left in it for one series reaches the next.
            cache = nullptr;
            // The literal is split after \xb0 because a hex escape takes in every hex digit that
            // follows, and C is one. The byte is the degree sign in CP1250.
            log->AppendRecord(&cache, name, "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7",
                              {Local(2024, 3, 5, 10, 0), 200});
        }
        // Two sheets give the dialog's list its two entries; only A has a title, which shows that
        // loading it took effect.
        ASSERT_EQ(0, cfg_parse(env.config.get(), "/sheet/100\nname A\ntitle \"Tytul A\"\n/sheet/200\nname B\n"));
        env.images = folder.path();
    }

    TempFolder folder;
    TestFormatOptions formats;
    TestEnvironment env;
    ScriptedPrompt prompt;
    // Widened to 64 bits before the multiplication: about 1.7 billion seconds times 1000 does not
    // fit in 32 bits. The clock stands on the morning after the records.
    ManualClock clock{int64_t{Local(2024, 3, 6, 8, 0)} * 1000};
    std::unique_ptr<CLogDataNoFile> log = std::make_unique<CLogDataNoFile>();
};

}  // namespace

TEST_F(SheetWindows, ChooserFiltersMovesAndNeedsAChoice) {
    std::vector<SeriesChoice> choices{{"t", 2, 0}};
    CDialogLogDataVars dialog(nullptr, *log, &choices);
    auto *available = dynamic_cast<wxListCtrl *>(dialog.FindWindow(CDialogLogDataVars::kAvailable));
    auto *chosen = dynamic_cast<wxListCtrl *>(dialog.FindWindow(CDialogLogDataVars::kChosen));
    ASSERT_NE(nullptr, available);
    // A series already chosen is left out of the available ones; the others keep the order in
    // which the log got them.
    EXPECT_EQ((std::vector<wxString>{"t"}), Items(chosen));
    EXPECT_EQ((std::vector<wxString>{"rh", "1/rh", "alarm/rh"}), Items(available));
    EXPECT_FALSE(dialog.FindWindow(CDialogLogDataVars::kAdd)->IsEnabled());

    // SetValue() of a text control does send a text event, so the filter works without one made by
    // hand.
    dynamic_cast<wxTextCtrl *>(dialog.FindWindow(CDialogLogDataVars::kFilter))->SetValue("alarm");
    EXPECT_EQ((std::vector<wxString>{"alarm/rh"}), Items(available));
    available->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpEvents();
    Click(&dialog, CDialogLogDataVars::kAdd);
    EXPECT_EQ((std::vector<wxString>{"t", "alarm/rh"}), Items(chosen));
    // The filter still says "alarm" and its one match has moved over, so nothing is listed
    // although rh and 1/rh remain unchosen.
    EXPECT_TRUE(Items(available).empty());

    // Everything back: OK refuses with the message and keeps the choice.
    for (long i = 0; i < chosen->GetItemCount(); i++) chosen->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Click(&dialog, CDialogLogDataVars::kRemove);
    Click(&dialog, wxID_OK);
    EXPECT_EQ((std::vector<wxString>{U("Nie wybrano żadnych kolumn !")}), prompt.Messages());
    // The caller's vector still holds its one entry: removing rows in the dialog does not touch
    // it, and the refused OK did not write to it.
    EXPECT_EQ(1u, choices.size());

    dynamic_cast<wxTextCtrl *>(dialog.FindWindow(CDialogLogDataVars::kFilter))->SetValue("");
    // With the filter empty and nothing chosen, all four series are listed again, t first, so item
    // 1 is rh.
    available->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Click(&dialog, CDialogLogDataVars::kAdd);
    Click(&dialog, wxID_OK);
    EXPECT_EQ((std::vector<SeriesChoice>{{"rh", 2, 0}}), choices);
}

// The logo page names the folder where pictures are looked for here, not
// another system's install path.
TEST_F(SheetWindows, TheLogoHintNamesTheImagesFolder) {
    CDialogSheet dialog(nullptr, *log);
    std::vector<wxString> texts;
    // A std::function, since the lambda calls itself by name to go down through all nested
    // children.
    std::function<void(wxWindow *)> walk = [&](wxWindow *w) {
        if (auto *t = dynamic_cast<wxStaticText *>(w)) texts.push_back(t->GetLabel());
        for (wxWindow *c : w->GetChildren()) walk(c);
    };
    walk(&dialog);
    bool named = false;
    for (const wxString &t : texts) {
        // Checked on every static text, as a backslash would betray a Windows path.
        EXPECT_FALSE(t.Contains("\\")) << t;
        if (t.Contains(wxString(folder.path())) && t.Contains("jpg")) named = true;
    }
    EXPECT_TRUE(named);
}

// At its first size the summary's rows are whole (the missing logo's long
// row too) and every label lies inside the dialog.
TEST_F(SheetWindows, TheSummaryAndLabelsAreWholeAtTheFirstSize) {
    CDialogSheet dialog(nullptr, *log);
    dialog.Show();
    PumpEvents();
    auto *summary = dynamic_cast<wxListCtrl *>(dialog.editor()->FindWindow(CDialogSiteSheetConfig::kSummary));
    ASSERT_NE(nullptr, summary);
    const std::vector<wxString> rows = Items(summary);
    // No test picture is put in the images folder, hence the row about the missing logo.
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), U("brak pliku logo - raport będzie bez logo")));
    // Compared with an empty list rather than counted, so a failure prints the labels that are
    // cut.
    EXPECT_EQ(std::vector<std::string>{}, CutLabels(&dialog));
    // Both rectangles are in screen coordinates, because the summary sits deeper in the window
    // tree and its own position is relative to its parent.
    const wxRect inside(dialog.ClientToScreen(wxPoint(0, 0)), dialog.GetClientSize());
    EXPECT_TRUE(inside.Contains(wxRect(summary->GetScreenPosition(), summary->GetSize())));
    dialog.Hide();
}

TEST_F(SheetWindows, DialogShowsTheDefaultSheetAndFollowsChanges) {
    CDialogSheet dialog(nullptr, *log);
    dialog.Show();
    PumpEvents();
    auto *sheets = dynamic_cast<wxChoice *>(dialog.FindWindow(CDialogSheet::kSheets));
    ASSERT_NE(nullptr, sheets);
    EXPECT_EQ(2u, sheets->GetCount());
    // The dialog opens on the default sheet, which is none of the saved ones, so nothing is
    // selected and there is nothing to delete.
    EXPECT_EQ(wxNOT_FOUND, sheets->GetSelection());
    EXPECT_FALSE(dialog.FindWindow(CDialogSheet::kDelete)->IsEnabled());
    CDialogSiteSheetConfig *editor = dialog.editor();
    EXPECT_EQ(7u, editor->GetPageCount());
    auto *summary = dynamic_cast<wxListCtrl *>(editor->FindWindow(CDialogSiteSheetConfig::kSummary));
    ASSERT_NE(nullptr, summary);
    std::vector<wxString> rows = Items(summary);
    // Must stop the test on failure, since the rows are indexed next.
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ("Zakres czasu", rows[0]);
    EXPECT_EQ(U("wszystko"), Items(summary, 1)[0]);

    // Choosing a saved sheet loads it; a change clears the choice.
    Choose(sheets, 0);
    EXPECT_TRUE(dialog.FindWindow(CDialogSheet::kDelete)->IsEnabled());
    EXPECT_STREQ("Tytul A", cfg_node_get(GetSheetNode(dialog.model().tree()), "title"));
    auto *title = dynamic_cast<wxTextCtrl *>(editor->FindWindow(CDialogSiteSheetConfig::kTitle));
    EXPECT_EQ("Tytul A", title->GetValue());
    // The edit arrives as a text event and makes the sheet differ from the saved A. The selection
    // goes, yet the model still remembers the name A, as checked below.
    title->SetValue("Inny");
    EXPECT_EQ(wxNOT_FOUND, sheets->GetSelection());
    EXPECT_FALSE(dialog.FindWindow(CDialogSheet::kDelete)->IsEnabled());
    EXPECT_EQ("A", dialog.model().remembered());

    // The alarms page: the list box follows the first box.
    Check(editor, CDialogSiteSheetConfig::kAlarmsEnable, false);
    EXPECT_FALSE(editor->FindWindow(CDialogSiteSheetConfig::kAlarmsList)->IsEnabled());

    // A refusal shows its page and message and writes no PDF.
    Check(editor, CDialogSiteSheetConfig::kLogoEnable, true);
    // Set directly in the model: the logo is switched on but no picture is selected, which is the
    // state the PDF button has to refuse.
    editor->model().logo.Select(-1);
    Click(&dialog, CDialogSheet::kCreatePdf);
    EXPECT_EQ(U("Nie wybrano pliku graficznego z logiem"), prompt.Messages().back());
    // Pages count from 0, so 6 is the last of the seven.
    EXPECT_EQ(6, editor->GetSelection());
    // The refusal is the only prompt so far, so the question for a file name was never reached.
    EXPECT_EQ(1u, prompt.shown().size());
    Check(editor, CDialogSiteSheetConfig::kLogoEnable, false);

    // The answer has to be ready before the click, because the prompt is asked while Click() is
    // still running.
    prompt.AnswerFile(wxString(folder / "r.pdf"));
    Click(&dialog, CDialogSheet::kCreatePdf);
    EXPECT_EQ((std::vector<std::string>{folder / "r.pdf"}), env.opened);
    dialog.Hide();
}

TEST_F(SheetWindows, SeriesAndGraphPagesRunTheChooser) {
    Tree tree;
    ASSERT_EQ(0, BuildDefaultSheet(0, *log, tree.get()));
    wxFrame frame(nullptr, wxID_ANY, "t");
    int modified = 0;
    // Made with new and never deleted here: the frame, as its parent, destroys it.
    auto *editor = new CDialogSiteSheetConfig(&frame, *log, tree.get(), [&] { modified++; });
    std::vector<SeriesChoice> offered;
    // Stands in for the modal chooser: it notes what it was offered, swaps in a single series and
    // returns true, as if the user had pressed OK.
    editor->run_chooser = [&](std::vector<SeriesChoice> &choices) {
        offered = choices;
        choices = {{"1/rh", 2, 0}};
        return true;
    };
    // The bold heading has room for its whole text.
    wxWindow *heading = editor->FindWindow(2467);
    ASSERT_NE(nullptr, heading);
    EXPECT_EQ(wxFONTWEIGHT_BOLD, heading->GetFont().GetWeight());
    // GetTextExtent() measures in the window's own font, so the bold width is what the minimum
    // size must hold.
    EXPECT_GE(heading->GetMinSize().x, heading->GetTextExtent(heading->GetLabel()).x);

    Click(editor, CDialogSiteSheetConfig::kVarsEdit);
    EXPECT_EQ(4u, offered.size());
    EXPECT_EQ((std::vector<wxString>{"1/rh"}),
              Items(dynamic_cast<wxListCtrl *>(editor->FindWindow(CDialogSiteSheetConfig::kVarsList))));
    EXPECT_EQ(1, modified);

    auto *graphs = dynamic_cast<wxListCtrl *>(editor->FindWindow(CDialogSiteSheetConfig::kGraphsList));
    EXPECT_FALSE(editor->FindWindow(CDialogSiteSheetConfig::kGraphDelete)->IsEnabled());
    const size_t before = Items(graphs).size();
    Click(editor, CDialogSiteSheetConfig::kGraphAdd);
    // The new graph adds two rows, its own and one for the single series left after the edit
    // above, which comes last.
    EXPECT_EQ(before + 2, Items(graphs).size());
    EXPECT_EQ(wxString("1/rh"), Items(graphs).back());
    graphs->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpEvents();
    EXPECT_TRUE(editor->FindWindow(CDialogSiteSheetConfig::kGraphDelete)->IsEnabled());
    Click(editor, CDialogSiteSheetConfig::kGraphDelete);
    // Deleting takes away two rows as adding gave two, and the row at 1 must again be headed
    // "Wykres 1".
    EXPECT_EQ(before, Items(graphs).size());
    EXPECT_EQ(wxString("Wykres 1"), Items(graphs)[1]);
}

TEST_F(SheetWindows, ReportGraphsAreDrawnByThePainter) {
    PainterGraphRenderer painter;
    // Two hours with the records' 10:00 in the middle.
    const int64_t from = Local(2024, 3, 5, 9, 0);
    const int64_t to = Local(2024, 3, 5, 11, 0);
    wxImage picture = painter.Render(*log, {"t", "rh"}, from, to, wxSize(1030, 400), {});
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(wxSize(1030, 400), picture.GetSize());
    // The report's colours: white ground, dark slate axes.
    EXPECT_EQ(wxColour(255, 255, 255), PixelAt(picture, 1020, 5));
    // A lower bound instead of an exact count, so small differences in drawing text and lines do
    // not matter.
    EXPECT_GT(CountPixels(picture, wxRect(0, 0, 1030, 400), wxColour(55, 79, 102)), 100);
    // A series the log does not have yields an invalid image, not an empty graph.
    EXPECT_FALSE(painter.Render(*log, {"none"}, from, to, wxSize(1030, 400), {}).IsOk());

    // In the PDF: one picture of the painter's size, as JPEG.
    Tree sheet;
    ASSERT_EQ(0, BuildDefaultSheet(0, *log, sheet.get()));
    CSheetPdf pdf;
    // Plain pointers: the log and the painter must outlive the Write() call.
    pdf.m_data = log.get();
    pdf.m_renderer = &painter;
    const std::string file = folder / "graphs.pdf";
    ASSERT_EQ(0, pdf.Write(sheet.get(), file.c_str()));
    ASSERT_EQ(4u, pdf.m_graphRects.size());
    const std::string images = RunTool("pdfimages -list '" + file + "'");
    // Columns of pdfimages: width, height, colour space, components, bits per component and
    // encoding. The spacing is part of the match.
    EXPECT_NE(std::string::npos, images.find("1030   400  rgb     3   8  jpeg")) << images;
}

// A report's graph reads only what its picture shows of each series: the
// very pixels of the same graph with every point loaded, as the graph
// window loads them, for long series with invalid values and a pause, with
// and without statistics counted by the report.
TEST_F(SheetWindows, AReportGraphHasThePixelsOfTheGraphWithEveryPoint) {
    CLogDataNoFile big;
    big.OpenNoFile();
    const uint32_t start = Local(2024, 3, 1, 0, 0);
    // The time of the last record: index 199999 at 10 s a step, plus the 7200 s pause.
    const int64_t to = start + 10 * 199999 + 7200;
    std::vector<CountedSeriesStatistics> counted;
    const GraphOptions options = GetGraphEnvironment().Options();
    for (const char *name : {"a", "b"}) {
        qdb_entry_t *cache = nullptr;
        // Seeded by the series' letter. The standard fixes this generator's output, so the data
        // are the same on every run.
        std::mt19937 noise(*name);
        for (uint32_t i = 0; i < 200000; i++) {
            // The wave runs from 110 to 290 and the noise adds -20 to 20, so valid values stay
            // within 90 to 310. One period is about 4400 points for a and 19500 for b.
            const int wave = static_cast<int>(200 + 90 * std::sin(i / (*name == 'a' ? 700.0 : 3100.0)));
            // Two neighbouring points in every 4001 are invalid: 0 and 1, 4001 and 4002, and so
            // on. The remainder is cast to int before 20 is taken off, as unsigned arithmetic
            // would wrap.
            const int v = i % 4001 < 2 ? 0x7fff : wave + static_cast<int>(noise() % 41) - 20;
            // The pause falls between points 120000 and 120001, which lie 7210 s apart instead of
            // 10.
            big.AppendRecord(&cache, name, "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7",
                             {start + 10 * i + (i > 120000 ? 7200u : 0u), static_cast<uint32_t>(static_cast<uint16_t>(v))});
        }
        const qdb_entry_t *e = big.FindEntry(QDM_RECORDS, name);
        qdm_descriptor_t d;
        ASSERT_EQ(0, qdm_descriptor_parse(&d, e->text));
        counted.push_back(CountSeriesStatistics(big, e, d, start, to, true, options.data));
    }
    const wxSize size(1030, 400);
    // The graph as the renderer sets it up, every point loaded.
    GraphModel m;
    SetUpReportGraph(m, big, {"a", "b"}, start, to);
    m.Refresh();
    m.EnsureMinimumSpan();
    wxBitmap bitmap(size, 24);
    {
        // The block ends the device context, which releases the bitmap before it is converted to
        // an image.
        wxMemoryDC dc(bitmap);
        DrawGraph(m, dc, {wxRect(size), false, 96});
    }
    const wxImage whole = bitmap.ConvertToImage();
    PainterGraphRenderer painter;
    for (bool with_counted : {true, false}) {
        SCOPED_TRACE(with_counted ? "statistics counted" : "none counted");
        const wxImage picture =
            painter.Render(big, {"a", "b"}, start, to, size, with_counted ? counted : std::vector<CountedSeriesStatistics>{});
        ASSERT_TRUE(picture.IsOk());
        ASSERT_EQ(whole.GetSize(), picture.GetSize());
        // Counted and checked once; a check per pixel could print 412000 failures.
        int differ = 0;
        for (int y = 0; y < size.y; y++)
            for (int x = 0; x < size.x; x++)
                if (whole.GetRed(x, y) != picture.GetRed(x, y) || whole.GetGreen(x, y) != picture.GetGreen(x, y) ||
                    whole.GetBlue(x, y) != picture.GetBlue(x, y))
                    differ++;
        EXPECT_EQ(0, differ);
    }
    // Both series drawn: each colour covers many pixels.
    for (size_t k = 0; k < 2; k++) {
        // Red is in the lowest byte: 0x664F37 would give 55, 79, 102.
        const wxColour colour(m.m_seriesList.series[k]->colour & 0xFF, (m.m_seriesList.series[k]->colour >> 8) & 0xFF,
                              (m.m_seriesList.series[k]->colour >> 16) & 0xFF);
        // Guards the comparison above, which two equally empty pictures would also pass.
        EXPECT_GT(CountPixels(whole, wxRect(size), colour), 1000) << k;
    }
}

// "Utwórz PDF" onto a symbolic link: the report goes to the file the link
// names, and the link stays a link.
TEST_F(SheetWindows, APdfSavedOverALinkGoesToItsTarget) {
    ASSERT_EQ(0, mkdir((folder / "real").c_str(), 0700));
    folder.Write("real/r.pdf", "old");
    // The relative target is resolved from the link's own folder, so it means real/r.pdf inside
    // the temporary folder.
    ASSERT_EQ(0, symlink("real/r.pdf", (folder / "link.pdf").c_str()));
    CDialogSheet dialog(nullptr, *log);
    dialog.Show();
    PumpEvents();
    prompt.AnswerFile(wxString(folder / "link.pdf"));
    Click(&dialog, CDialogSheet::kCreatePdf);
    EXPECT_EQ((std::vector<std::string>{folder / "link.pdf"}), env.opened);
    struct stat st;
    // lstat() looks at the link itself; stat() would follow it and report a regular file.
    ASSERT_EQ(0, lstat((folder / "link.pdf").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // rfind() from position 0 can match only at the start, so 0 means the PDF header has replaced
    // "old".
    EXPECT_EQ(0, folder.Read("real/r.pdf").rfind("%PDF-", 0));
    // Starts as a failure, so the check passes only if a status of 0 is really delivered.
    int status = -1;
    RunTool("qpdf --check '" + folder / "real/r.pdf" + "'", &status);
    EXPECT_EQ(0, status);
    dialog.Hide();
}
