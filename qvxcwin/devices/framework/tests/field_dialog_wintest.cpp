// A dialog built from a field layout, as a user meets it: the form's values
// shown, Return for OK and Escape for "Anuluj", the first focus, the
// labels as the fields' names and where the controls stand.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/testing/GtkInput.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// Builds a dialog from a constant field layout over a FormModel and checks it both as shown and
// after OK or Escape. The fixture fills the form, makes the dialog on it, then has
// BuildFieldDialog create the controls; the tests look those up by id. The form is the shared
// state: the dialog starts from its values and writes to it on OK, so tests read the outcome
// there. Modal tests hand their steps to WhenModal before calling ShowModal, which returns only
// when the dialog ends.
enum TestField : int { kName = 3001, kRate, kNote, kBeep, kMode, kModeSecond, kKind, kHint, kFree };

// Each kEnd closes the innermost open container: the first ends the grid, the second the group,
// the third the row. The grid's three columns are label, field and unit, so kSpace fills the unit
// cell that kNote lacks. The radio item gives only kMode (3005); its second button is found under
// the next id, kModeSecond (3006), so these two enumerators must stay adjacent.
constexpr FieldItem k_layout[] = {
    {.kind = FieldItem::kText, .id = kName, .text = "Nazwa:", .width = 200},
    {.kind = FieldItem::kGroup, .text = "Parametry", .bold = true},
    {.kind = FieldItem::kGrid, .columns = 3},
    {.kind = FieldItem::kText, .id = kRate, .text = "Okres:", .unit = "min", .width = 60},
    {.kind = FieldItem::kLabel, .text = "Uwaga"},
    {.kind = FieldItem::kText, .id = kNote, .name = "Opis uwagi", .width = 60},
    {.kind = FieldItem::kSpace},
    {.kind = FieldItem::kEnd},
    {.kind = FieldItem::kCheck, .id = kBeep, .text = "Sygnał"},
    {.kind = FieldItem::kRadios, .id = kMode, .text = "Jeden", .second = "Dwa"},
    {.kind = FieldItem::kEnd},
    {.kind = FieldItem::kRow},
    {.kind = FieldItem::kChoice, .id = kKind, .text = "Rodzaj:"},
    {.kind = FieldItem::kLabel, .id = kHint, .text = "zastąpiony"},
    {.kind = FieldItem::kEnd},
    {.kind = FieldItem::kText, .id = kFree},
};

class FieldDialogTest : public ::testing::Test {
protected:
    // The form gets its values before the dialog is made on it. The order of the calls is form,
    // dialog, texts, build.
    void SetUp() override {
        form.SetText(kName, "piwnica");
        form.SetText(kRate, "15");
        form.SetText(kNote, "");
        form.SetText(kFree, "x");
        form.SetValue(kBeep, 1);
        form.SetValue(kMode, 1);
        // An index into the three items set below, so 2 selects "c". In the same way kMode 1 means
        // the second radio button.
        form.SetValue(kKind, 2);
        // 15 and the later 30 lie within 1 to 255; the 0 typed in the refusal test does not.
        form.AddWholeRange(-1, kRate, 1, 255);
        dialog = new CFormDialog(nullptr, "Próba", form);
        FieldTexts texts;
        // Replaces the label text given in the layout, which must not appear in the built dialog.
        texts.texts[kHint] = "w czasie pracy";
        const char *kinds[] = {"a", "b", "c"};
        texts.items[kKind] = wxArrayString(3, kinds);
        BuildFieldDialog(*dialog, {.items = k_layout, .initial = kRate}, texts);
    }
    // wx deletes a destroyed top-level window only when events are next handled, so the pump lets
    // the deletion happen while the form still exists.
    void TearDown() override {
        dialog->Destroy();
        PumpEvents();
    }
    // A missing id and a control of another class both come out of the cast as null, so one check
    // reports either, with the id.
    template <typename T>
    T *Control(int id) {
        auto *control = dynamic_cast<T *>(dialog->FindWindow(id));
        EXPECT_NE(nullptr, control) << id;
        return control;
    }

    // Must outlive the dialog, and is still read after ShowModal has returned.
    FormModel form;
    CFormDialog *dialog = nullptr;
};

}  // namespace

TEST_F(FieldDialogTest, ShowsTheFormsValuesAndFocusesTheInitialField) {
    dialog->Show();
    PumpEvents();
    EXPECT_EQ(wxString("piwnica"), Control<wxTextCtrl>(kName)->GetValue());
    EXPECT_EQ(wxString("15"), Control<wxTextCtrl>(kRate)->GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(kBeep)->GetValue());
    EXPECT_FALSE(Control<wxRadioButton>(kMode)->GetValue());
    EXPECT_TRUE(Control<wxRadioButton>(kModeSecond)->GetValue());
    EXPECT_EQ(2, Control<wxChoice>(kKind)->GetSelection());
    EXPECT_EQ(3u, Control<wxChoice>(kKind)->GetCount());
    EXPECT_EQ(wxString("w czasie pracy"), Control<wxStaticText>(kHint)->GetLabel());
    // kRate is not the first field of the layout, so focus here comes from the initial field
    // passed to the build.
    EXPECT_EQ(Control<wxTextCtrl>(kRate), wxWindow::FindFocus());
}

TEST_F(FieldDialogTest, TheLabelsNameTheFields) {
    // The colon of a label is not part of the name: "Nazwa:" gives "Nazwa". kNote has no label
    // text of its own and takes its name from the item's name member.
    const struct {
        int id;
        const char *name;
    } cases[] = {{kName, "Nazwa"}, {kRate, "Okres"}, {kNote, "Opis uwagi"}};
    for (const auto &c : cases) EXPECT_EQ(wxString::FromUTF8(c.name), Control<wxWindow>(c.id)->GetName()) << c.id;
    EXPECT_EQ(wxString::FromUTF8("Sygnał"), Control<wxCheckBox>(kBeep)->GetLabel());
    EXPECT_EQ(wxString("Dwa"), Control<wxRadioButton>(kModeSecond)->GetLabel());
}

TEST_F(FieldDialogTest, AGroupHoldsItsItemsAndAGridPutsLabelFieldAndUnitInARow) {
    dialog->Show();
    PumpEvents();
    auto *box = dynamic_cast<wxStaticBox *>(Control<wxWindow>(kRate)->GetParent());
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(wxString("Parametry"), box->GetLabel());
    // The radios come after the grid's end but before the group's, so the box is still their
    // parent. kName comes before the group and sits directly on the dialog.
    EXPECT_EQ(box, Control<wxWindow>(kMode)->GetParent());
    EXPECT_EQ(dialog, Control<wxWindow>(kName)->GetParent());
    // Rectangles are relative to the parent window, so they compare only between controls that
    // share one.
    const wxRect rate = Control<wxWindow>(kRate)->GetRect();
    const wxRect note = Control<wxWindow>(kNote)->GetRect();
    // The grid's second row under the first, its fields in one column.
    EXPECT_EQ(rate.x, note.x);
    EXPECT_GT(note.y, rate.y);
    // The row's items side by side.
    EXPECT_GT(Control<wxWindow>(kHint)->GetPosition().x, Control<wxWindow>(kKind)->GetRect().GetRight());
    // The field with neither label nor unit takes the dialog's width.
    EXPECT_GT(Control<wxWindow>(kFree)->GetSize().x, Control<wxWindow>(kName)->GetSize().x);
}

// Return presses the default button (the base's own window tests press the
// key on a display of their own).
TEST_F(FieldDialogTest, OkIsTheDefaultButtonAndTakesTheValues) {
    // Registered first because ShowModal blocks; the steps run inside its loop.
    WhenModal<CFormDialog>([this](CFormDialog *shown) {
        auto *ok = dynamic_cast<wxButton *>(shown->GetDefaultItem());
        ASSERT_NE(nullptr, ok);
        EXPECT_EQ(wxID_OK, ok->GetId());
        EXPECT_EQ(wxID_OK, shown->GetAffirmativeId());
        Control<wxTextCtrl>(kName)->ChangeValue("strych");
        Control<wxTextCtrl>(kRate)->ChangeValue("30");
        Control<wxCheckBox>(kBeep)->SetValue(false);
        Control<wxRadioButton>(kMode)->SetValue(true);
        Control<wxChoice>(kKind)->SetSelection(0);
        Click(shown, wxID_OK);
        // Reached with the dialog still modal only if OK did not close it. Ending it with another
        // code makes the test fail instead of hang.
        if (shown->IsModal()) shown->EndModal(wxID_ABORT);
    });
    EXPECT_EQ(wxID_OK, dialog->ShowModal());
    EXPECT_EQ(wxString("strych"), form.Text(kName));
    EXPECT_EQ(wxString("30"), form.Text(kRate));
    EXPECT_EQ(0, form.Value(kBeep));
    EXPECT_EQ(0, form.Value(kMode));
    EXPECT_EQ(0, form.Value(kKind));
}

TEST_F(FieldDialogTest, ARefusedValueKeepsTheDialogOpenOnItsField) {
    // Has to live through the whole modal run, since the refused OK puts up its message while the
    // loop is running.
    ScriptedPrompt prompt;
    WhenModal<CFormDialog>([this, &prompt](CFormDialog *shown) {
        Control<wxTextCtrl>(kRate)->ChangeValue("0");
        Click(shown, wxID_OK);
        EXPECT_EQ(1u, prompt.Messages().size());
        EXPECT_TRUE(shown->IsModal());
        EXPECT_EQ(Control<wxTextCtrl>(kRate), wxWindow::FindFocus());
        shown->EndModal(wxID_ABORT);
    });
    EXPECT_EQ(wxID_ABORT, dialog->ShowModal());
}

TEST_F(FieldDialogTest, EscapeIsCancelAndLeavesTheForm) {
    WhenModal<CFormDialog>([this](CFormDialog *shown) {
        Control<wxTextCtrl>(kName)->ChangeValue("strych");
        Control<wxCheckBox>(kBeep)->SetValue(false);
        wxWindow *focus = Control<wxWindow>(kName);
        focus->SetFocus();
        PumpEvents();
        // The key goes to the text field and not to the dialog, so Escape has to work from inside
        // a field.
        PressKey(focus, WXK_ESCAPE, 0);
        if (shown->IsModal()) shown->EndModal(wxID_ABORT);
    });
    EXPECT_EQ(wxID_CANCEL, dialog->ShowModal());
    // The controls were changed but the form was not: values reach it on OK alone.
    EXPECT_EQ(wxString("piwnica"), form.Text(kName));
    EXPECT_EQ(1, form.Value(kBeep));
}

TEST(FieldDialog, TheDialogsOwnButtonStandsLeftOfOkAndBeforeItInTheTabOrder) {
    FormModel form;
    form.SetText(kName, "piwnica");
    constexpr FieldItem layout[] = {{.kind = FieldItem::kText, .id = kName, .text = "Nazwa:", .width = 200}};
    auto *dialog = new CFormDialog(nullptr, "Próba", form);
    BuildFieldDialog(*dialog, {.items = layout, .button = kHint, .button_text = "Ustawienia standardowe"});
    dialog->Show();
    PumpEvents();
    wxWindow *own = dialog->FindWindow(kHint);
    wxWindow *ok = dialog->FindWindow(wxID_OK);
    ASSERT_NE(nullptr, own);
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(wxString("Ustawienia standardowe"), own->GetLabel());
    EXPECT_LT(own->GetRect().GetRight(), ok->GetPosition().x);
    EXPECT_GT(own->GetPosition().y, dialog->FindWindow(kName)->GetRect().GetBottom());
    // wx tabs through siblings in the order of the child list, so the index stands for the tab
    // order.
    const wxWindowList &children = dialog->GetChildren();
    EXPECT_LT(children.IndexOf(own), children.IndexOf(ok));
    dialog->Destroy();
    PumpEvents();
}
