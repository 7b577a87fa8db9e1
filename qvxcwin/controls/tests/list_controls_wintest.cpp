// The list controls and small bars as a user sees them: a list printed to
// a PostScript file, the colour list's swatches, the numeric edit field in
// a dialog, and the flat toolbar.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <wx/cmndata.h>
#include <wx/dcps.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/imaglist.h>

#include "qvxcwin/controls/CListControlWithColor.h"
#include "qvxcwin/controls/CListCtrlPrint.h"
#include "qvxcwin/controls/CTQ425ValueEdit.h"
#include "qvxcwin/controls/CToolBarEx.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

int CountOf(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ListPrintToFile : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "list");
        list = new CListCtrlPrint(frame, wxID_ANY, wxDefaultPosition, wxSize(400, 300), wxLC_REPORT);
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        PumpEvents();
    }
    // Prints the list through the scripted print dialog to a PostScript
    // file; the file's text.
    std::string Print(const wxString &header, int first) {
        const std::string path = folder.path() + "/list.ps";
        prompt.AnswerPrint([path, this] {
            wxPrintData data;
            data.SetFilename(path);
            data.SetPrintMode(wxPRINT_MODE_FILE);
            data.SetPaperId(wxPAPER_A4);
            auto dc = std::make_unique<wxPostScriptDC>(data);
            size = dc->GetSize();
            dpi = dc->GetPPI().y;
            return std::unique_ptr<wxDC>(std::move(dc));
        });
        list->PrintList(header, first);
        return ReadFile(path);
    }

    TempFolder folder;
    ScriptedPrompt prompt;
    wxFrame *frame = nullptr;
    CListCtrlPrint *list = nullptr;
    wxSize size;
    int dpi = 0;
};

TEST_F(ListPrintToFile, RowsRunOverAsManyPagesAsTheyNeed) {
    list->AppendColumn("Czas", wxLIST_FORMAT_LEFT, 120);
    list->AppendColumn("Alarm", wxLIST_FORMAT_LEFT, 200);
    const int rows = 130;
    for (int r = 0; r < rows; r++) {
        const long row = list->InsertItem(r, wxString::Format("r%03d", r));
        list->SetItem(row, 1, "T1 > 30,0");
    }
    const std::string ps = Print("Alarmy urzadzenia", 0);
    ASSERT_GT(dpi, 0);
    // Lines a fifth of an inch from a third of an inch down: the first
    // page holds the rows from line 3 on, the next ones from line 0.
    const int m = dpi / 3, line = dpi / 5;
    const int per_page = (size.y - m) / line;
    const int first_page = per_page - 3;
    const int expected = 1 + (rows - first_page + per_page - 1) / per_page;
    EXPECT_GE(expected, 2);
    EXPECT_EQ(expected, CountOf(ps, "%%Page:")) << size.y << " " << dpi;
    EXPECT_NE(std::string::npos, ps.find("r129"));
    EXPECT_EQ(1, CountOf(ps, "(Alarmy urzadzenia)"));
}

// A column whose text is wider than the page still gets a page set of its
// own, and the printing ends.
TEST_F(ListPrintToFile, AColumnWiderThanThePagePrintsAlone) {
    list->AppendColumn("A", wxLIST_FORMAT_LEFT, 2000);
    list->AppendColumn("B", wxLIST_FORMAT_LEFT, 50);
    list->InsertItem(0, "a0" + wxString('x', 300));
    list->SetItem(0, 1, "b0");
    const std::string ps = Print("wide", 0);
    EXPECT_EQ(2, CountOf(ps, "%%Page:"));
    // From column 1 on: one page set.
    EXPECT_EQ(1, CountOf(Print("wide", 1), "%%Page:"));
    // Cancelled: nothing is printed.
    list->PrintList("wide", 0);
    EXPECT_EQ(3u, prompt.shown().size());
}

// The columns of a list in a wide window, wider than the page, are
// narrowed to fit it as far as their texts allow: all on one page.
TEST_F(ListPrintToFile, AWideWindowsColumnsAreNarrowedToThePage) {
    const int widths[] = {290, 540, 900, 290};
    const char *titles[] = {"Typ", "Opis", "Czas", "Czas trwania"};
    for (int c = 0; c < 4; c++) list->AppendColumn(titles[c], wxLIST_FORMAT_LEFT, widths[c]);
    for (int r = 0; r < 3; r++) {
        const long row = list->InsertItem(r, "t");
        list->SetItem(row, 1, "> 25,0");
        list->SetItem(row, 2, "2024.01.02 10:00:00 - 2024.01.02 10:01:30");
        list->SetItem(row, 3, "1 min 30 s");
    }
    const std::string ps = Print("Alarmy", 0);
    EXPECT_EQ(1, CountOf(ps, "%%Page:"));
    EXPECT_NE(std::string::npos, ps.find("(Czas trwania)"));
}

TEST(ColourList, SwatchOfTheRowColourInTheSecondColumn) {
    wxFrame frame(nullptr, wxID_ANY, "colours");
    auto *list = new CListControlWithColor(&frame, wxID_ANY, wxDefaultPosition, wxSize(300, 200), 0);
    list->AppendColumn("Seria");
    list->AppendColumn("Kolor");
    list->InsertItem(0, "t1");
    list->SetItemData(0, 0x0000FF);
    list->InsertItem(1, "t2");
    list->SetItemData(1, 0x00FF00);
    list->UpdateSwatches();
    wxImageList *images = list->GetImageList(wxIMAGE_LIST_SMALL);
    ASSERT_NE(nullptr, images);
    ASSERT_EQ(2, images->GetImageCount());
    for (long row = 0; row < 2; row++) {
        wxListItem cell;
        cell.SetId(row);
        cell.SetColumn(1);
        cell.SetMask(wxLIST_MASK_IMAGE);
        ASSERT_TRUE(list->GetItem(cell));
        EXPECT_EQ(row, cell.GetImage());
    }
    // The swatch: the colour inside a black frame, one pixel in.
    const wxImage swatch = CListControlWithColor::Swatch(0x00FF00, wxSize(24, 12)).ConvertToImage();
    EXPECT_EQ(wxColour(0, 255, 0), PixelAt(swatch, 12, 6)) << PixelText(swatch, 12, 6);
    const wxColour frame_pixel = PixelAt(swatch, 1, 6);
    EXPECT_LT(frame_pixel.Red() + frame_pixel.Green() + frame_pixel.Blue(), 64) << PixelText(swatch, 1, 6);
    EXPECT_EQ(wxColour(255, 255, 255), PixelAt(swatch, 0, 0)) << PixelText(swatch, 0, 0);
}

// The threshold field in a dialog: shown in the client's separator,
// refused out of its range with the range named, a disabled field saves
// the value it was loaded with.
TEST(ValueEdit, ExchangeWithTheDialog) {
    TestFormatOptions options(',');
    ScriptedPrompt prompt;
    wxDialog dialog(nullptr, wxID_ANY, "progi");
    auto *field = new CTQ425ValueEdit(&dialog, 1001);
    field->SetFormat(-405, -400, 850, 1);
    dialog.Show();
    EXPECT_FALSE(DDX_TQ425Value(false, *field) == false);
    EXPECT_EQ(wxString("-40,5"), field->GetValue());
    EXPECT_EQ(5, static_cast<int>(field->GetText().length()));
    // -40,5 lies below the range.
    EXPECT_FALSE(DDX_TQ425Value(true, *field));
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].EndsWith("z zakresu -40,0 do 85,0"));
    field->ChangeValue("85");
    EXPECT_TRUE(DDX_TQ425Value(true, *field));
    EXPECT_EQ(850, field->Field().GetValue());
    field->ChangeValue("12,55");
    EXPECT_FALSE(DDX_TQ425Value(true, *field));
    EXPECT_EQ(850, field->Field().GetValue());
    // Disabled: the text last loaded is saved, not what the window shows.
    field->SetValue(123);
    EXPECT_TRUE(DDX_TQ425Value(false, *field));
    field->EnableEdit(false);
    field->SetValue(0);
    EXPECT_TRUE(DDX_TQ425Value(true, *field));
    EXPECT_EQ(123, field->Field().GetValue());
    // Typing: a letter never reaches the field; a digit, the separators
    // and the control keys go on to it.
    auto typed = [field](int c) {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = c;
        key.m_uniChar = static_cast<wxChar>(c);
        key.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(key);
        return key.GetSkipped();
    };
    for (int c : {int('1'), int(','), int('.'), int('-'), int(WXK_BACK)}) EXPECT_TRUE(typed(c)) << c;
    for (int c : {int('a'), int('%'), int('+')}) EXPECT_FALSE(typed(c)) << c;
}

TEST(FlatToolBar, FlatByDefaultAndRepaintsWhatAnUpdateChanged) {
    wxFrame frame(nullptr, wxID_ANY, "bar");
    auto *bar = new CToolBarEx(&frame, wxID_ANY);
    EXPECT_TRUE(bar->IsFlat());
    bar->AddTool(100, "A", wxBitmap(16, 16));
    bar->AddTool(101, "B", wxBitmap(16, 16));
    bar->Realize();
    frame.Show();
    bool enabled = true;
    frame.Bind(wxEVT_UPDATE_UI, [&enabled](wxUpdateUIEvent &e) { e.Enable(enabled); }, 100);
    EXPECT_FALSE(bar->UpdateButtonStates());
    enabled = false;
    EXPECT_TRUE(bar->UpdateButtonStates());
    EXPECT_FALSE(bar->GetToolEnabled(100));
    EXPECT_EQ((std::vector<int>{0, 1}), bar->ButtonStates());
    bar->SetFlat(false);
    EXPECT_FALSE(bar->IsFlat());
    EXPECT_EQ(CToolBarEx::TextFont(), bar->GetFont());
}

}  // namespace
