// What a model's form window takes from its table besides cells: a plain
// grid of its own columns, displays of several lines, notebook pages, the
// alarm colours of its displays, and the incompatible version's message,
// told once in the window's life.
#include <gtest/gtest.h>

#include <array>

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/devices/common/tests/fake_model_helper.h"
#include "qvxcwin/devices/common/tests/fake_site_windows.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

enum { kValue = 21, kUnit = 22, kNote = 23 };

constexpr FormItem k_layout[] = {
    {.kind = FormItem::kGrid, .columns = 3},
    {.kind = FormItem::kLabel, .text = "Napięcie"},
    {.kind = FormItem::kDisplay, .id = kValue, .width = 8},
    {.kind = FormItem::kLabel, .id = kUnit, .text = "V"},
    {.kind = FormItem::kLabel, .text = "Uwagi"},
    {.kind = FormItem::kDisplay, .id = kNote, .width = 8, .lines = 3},
};

std::vector<FormCell> cells(CDeviceGeneric &, bool communicating) {
    // The unit goes with the link; the note stays as it is.
    return {{.id = kValue, .text = "ALARM", .enabled = communicating, .alarm = true},
            {.id = kUnit, .text = "V", .shown = communicating ? 1 : 0},
            {.id = kNote, .text = "a\nb\nc", .enabled = communicating}};
}

// A group, two pages of one notebook, and a group after them.
enum { kTop = 31, kFirst = 32, kSecond = 33, kBottom = 34, kFirstPage = 35, kSecondPage = 36 };
constexpr FormItem k_paged_layout[] = {
    {.kind = FormItem::kGroup, .text = "Status", .columns = 2},
    {.kind = FormItem::kLabel, .text = "Stan"},
    {.kind = FormItem::kDisplay, .id = kTop},
    {.kind = FormItem::kPage, .id = kFirstPage, .text = "Pomiary podstawowe", .columns = 3},
    {.kind = FormItem::kLabel, .text = "T1"},
    {.kind = FormItem::kDisplay, .id = kFirst},
    {.kind = FormItem::kLabel, .text = "°C"},
    {.kind = FormItem::kPage, .id = kSecondPage, .text = "Pomiary komfortu cieplnego", .columns = 3},
    {.kind = FormItem::kLabel, .text = "WBGT"},
    {.kind = FormItem::kDisplay, .id = kSecond},
    {.kind = FormItem::kLabel, .text = "°C"},
    {.kind = FormItem::kGroup, .text = "Tryb pracy panelu", .columns = 2},
    {.kind = FormItem::kLabel, .text = "Tryb"},
    {.kind = FormItem::kDisplay, .id = kBottom},
};
std::vector<FormCell> paged_cells(CDeviceGeneric &, bool) {
    return {{.id = kTop, .text = "ok"}, {.id = kFirst, .text = "21,5 "}, {.id = kSecond, .text = "19,0 "},
            {.id = kBottom, .text = "komunikacja"}};
}
const FormWindow k_paged{.layout = k_paged_layout, .cells = paged_cells};

// More rows than the program's first size shows.
enum { kLastRow = 99 };
constexpr auto k_tall_layout = [] {
    std::array<FormItem, 121> items{};
    items[0] = {.kind = FormItem::kGroup, .text = "Pomiary", .columns = 2};
    for (size_t i = 1; i + 1 < items.size(); i += 2) {
        items[i] = {.kind = FormItem::kLabel, .text = "Temperatura:"};
        items[i + 1] = {.kind = FormItem::kDisplay};
    }
    items.back() = {.kind = FormItem::kLabel, .id = kLastRow, .text = "Zmień"};
    return items;
}();
const FormWindow k_tall{.layout = k_tall_layout};

// Message 1000 stands for the model's own text.
const FormWindow k_window{.layout = k_layout, .cells = cells, .incompatible_message = 1000, .alarm_text = 0xFF0000};

class FormWindowTest : public ::testing::Test, public FakeSiteWindows {
protected:
    void SetUp() override {
        SetViewFactories("CViewTQ224Data", nullptr, MakeFormView<k_window>);
        OpenSite();
    }
    void TearDown() override { CloseSite({"CViewTQ224Data"}); }
    CViewDeviceForm *OpenForm() {
        frame->SetSize(1000, 800);
        wxDocument *doc = CDocDevice::Open(FindDocTemplate("CViewTQ224Data"), &device);
        auto *view = doc != nullptr ? dynamic_cast<CViewDeviceForm *>(doc->GetFirstView()) : nullptr;
        // The window is laid out once the toolkit gave it its size.
        PumpUntil([&] { return view == nullptr || view->GetForm()->GetSize().y > 0; });
        return view;
    }

    ScriptedPrompt prompt;
};

}  // namespace

TEST_F(FormWindowTest, APlainGridOfThreeColumnsAndATallDisplay) {
    CViewDeviceForm *view = OpenForm();
    ASSERT_NE(nullptr, view);
    wxWindow *value = view->Control(kValue);
    wxWindow *unit = view->Control(kUnit);
    wxWindow *note = view->Control(kNote);
    ASSERT_TRUE(value && unit && note);
    // The unit stands right of its display, on the same row.
    EXPECT_GT(unit->GetPosition().x, value->GetPosition().x);
    EXPECT_LT(std::abs(unit->GetPosition().y - value->GetPosition().y), value->GetSize().y);
    // Three lines of text fit the note.
    EXPECT_GE(note->GetSize().y, 3 * note->GetCharHeight());
    EXPECT_EQ(view->GetForm(), value->GetParent());
}

TEST_F(FormWindowTest, AlarmsAreRedTextOnTheButtonFace) {
    CViewDeviceForm *view = OpenForm();
    ASSERT_NE(nullptr, view);
    auto *display = dynamic_cast<CStaticTextDisplay *>(view->Control(kValue));
    ASSERT_NE(nullptr, display);
    ASSERT_TRUE(display->IsAlarm());
    const wxSize size = display->GetClientSize();
    const wxImage image = RenderImage(size, [&](wxDC &dc) { display->Render(dc, size); });
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    EXPECT_EQ(face, PixelAt(image, size.x - 2, size.y - 2)) << PixelText(image, size.x - 2, size.y - 2);
    EXPECT_GT(CountPixels(image, wxRect(size), wxColour(255, 0, 0)), 0);
}

TEST_F(FormWindowTest, AnIncompatibleVersionIsToldOnceInTheWindowsLife) {
    fake.Link(19);
    CViewDeviceForm *view = OpenForm();
    ASSERT_NE(nullptr, view);
    for (int i = 0; i < 3; i++) view->OnUpdate(nullptr, nullptr);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(LoadString(1000), prompt.Messages()[0]);
    // Back to a compatible device and incompatible again: still once.
    fake.Link(0);
    view->OnUpdate(nullptr, nullptr);
    fake.Link(19);
    view->OnUpdate(nullptr, nullptr);
    EXPECT_EQ(1u, prompt.Messages().size());
}

TEST_F(FormWindowTest, PagesOfOneNotebookBetweenTwoGroups) {
    SetViewFactories("CViewTQ224Data", nullptr, MakeFormView<k_paged>);
    CViewDeviceForm *view = OpenForm();
    ASSERT_NE(nullptr, view);
    wxWindow *first = view->Control(kFirstPage);
    wxWindow *second = view->Control(kSecondPage);
    ASSERT_TRUE(first && second);
    auto *notebook = dynamic_cast<wxNotebook *>(first->GetParent());
    ASSERT_NE(nullptr, notebook);
    EXPECT_EQ(notebook, second->GetParent());
    ASSERT_EQ(2u, notebook->GetPageCount());
    EXPECT_EQ(wxString::FromUTF8("Pomiary podstawowe"), notebook->GetPageText(0));
    EXPECT_EQ(wxString::FromUTF8("Pomiary komfortu cieplnego"), notebook->GetPageText(1));
    // Each page holds its own controls, filled by the refresh like any other.
    EXPECT_EQ(first, view->Control(kFirst)->GetParent());
    EXPECT_EQ(second, view->Control(kSecond)->GetParent());
    view->OnUpdate(nullptr, nullptr);
    EXPECT_EQ("21,5 ", dynamic_cast<CStaticTextDisplay *>(view->Control(kFirst))->GetText());
    EXPECT_EQ("19,0 ", dynamic_cast<CStaticTextDisplay *>(view->Control(kSecond))->GetText());
    // The group after the pages stands below the notebook, not on a page.
    wxWindow *bottom = view->Control(kBottom);
    EXPECT_NE(first, bottom->GetParent());
    EXPECT_NE(second, bottom->GetParent());
    EXPECT_GE(bottom->GetScreenPosition().y, notebook->GetScreenPosition().y + notebook->GetSize().y);
    EXPECT_LE(view->Control(kTop)->GetScreenPosition().y, notebook->GetScreenPosition().y);
    // The first page is in front; both pages are big enough for their rows.
    EXPECT_EQ(0, notebook->GetSelection());
    EXPECT_GT(view->Control(kFirst)->GetSize().x, 0);
    notebook->SetSelection(1);
    PumpEvents();
    EXPECT_TRUE(view->Control(kSecond)->IsShownOnScreen());
}

TEST_F(FormWindowTest, ACellHidesAndShowsItsControl) {
    CViewDeviceForm *view = OpenForm();
    ASSERT_NE(nullptr, view);
    wxWindow *unit = view->Control(kUnit);
    ASSERT_NE(nullptr, unit);
    view->ShowCells(cells(device, true));
    EXPECT_TRUE(unit->IsShown());
    view->ShowCells(cells(device, false));
    EXPECT_FALSE(unit->IsShown());
    EXPECT_TRUE(view->Control(kNote)->IsShown());
    view->ShowCells(cells(device, true));
    EXPECT_TRUE(unit->IsShown());
}

// At the program's first size a form longer than its frame scrolls, and
// its last row can be brought into sight.
TEST_F(FormWindowTest, ALongFormScrollsToItsLastRow) {
    SetViewFactories("CViewTQ224Data", nullptr, MakeFormView<k_tall>);
    frame->SetSize(1024, 700);
    wxDocument *doc = CDocDevice::Open(FindDocTemplate("CViewTQ224Data"), &device);
    auto *view = doc != nullptr ? dynamic_cast<CViewDeviceForm *>(doc->GetFirstView()) : nullptr;
    ASSERT_NE(nullptr, view);
    // Laid out once the tab gave it the main window's room.
    PumpUntil([&] { return view->GetForm()->GetSize().y > 200; });
    auto *form = dynamic_cast<wxScrolledWindow *>(view->GetForm());
    ASSERT_NE(nullptr, form);
    wxWindow *last = view->Control(kLastRow);
    ASSERT_NE(nullptr, last);
    const wxRect client(form->GetClientSize());
    EXPECT_LE(view->GetChildFrame()->GetSize().y, frame->GetClientSize().y);
    ASSERT_GT(form->GetVirtualSize().y, client.height);
    EXPECT_FALSE(client.Contains(form->ScreenToClient(last->GetScreenPosition())));

    int ux = 0, uy = 0;
    form->GetScrollPixelsPerUnit(&ux, &uy);
    ASSERT_GT(uy, 0);
    form->Scroll(0, form->GetVirtualSize().y / uy);
    PumpUntil([&] { return client.Contains(form->ScreenToClient(last->GetScreenPosition())); });
    const wxPoint at = form->ScreenToClient(last->GetScreenPosition());
    EXPECT_TRUE(client.Contains(wxRect(at, last->GetSize()))) << at.x << "," << at.y;
}
