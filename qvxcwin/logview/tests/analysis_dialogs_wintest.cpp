/*
 * Runs the real analysis dialogs without a user. A test fills a values struct, sets modal.answer
 * and calls a Run...Dialog function; the answer function then gets the dialog in place of a modal
 * loop, works its controls and returns the code it ends with. On OK the choice is copied back into
 * the struct and the call returns true; on Cancel the struct keeps its values. Message boxes go to
 * the scripted prompt, and profiles live in the fixture's environment, so they last from one run
 * to the next within a test.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>

#include "qvxcwin/testing/LabelFit.h"
#include "qvxcwin/controls/CDatePicker.h"
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "qvxcwin/graph/CDialogLogDataGraph.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/logdata/tests/analysis_fixture.h"
#include "qvxcwin/logview/AnalysisDialogs.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/PolishTexts.h"

namespace {

wxString U(const char *utf8) { return wxString::FromUTF8(utf8); }

// Sends the event a click would cause straight to the window's handler, so its effects can be
// checked on the next line. A checkbox needs its own event type. The box's value is not flipped,
// and a disabled button is not held back, which is why the tests check IsEnabled separately.
void Click(wxWindow *window) {
    wxCommandEvent event(window->IsKindOf(wxCLASSINFO(wxCheckBox)) ? wxEVT_CHECKBOX : wxEVT_BUTTON, window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// SetSelection alone sends no event in wxWidgets, so the dialog would not react to the new choice
// without the one built here.
void Choose(wxChoice *choice, int index) {
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(event);
}

// A click on one row of a list, as the list tells it.
void SelectRow(wxListCtrl *list, long row) {
    // The row is marked before the event goes out, so a handler that reads the list's selection
    // finds it in place.
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent event(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    event.SetEventObject(list);
    event.m_itemIndex = row;
    list->GetEventHandler()->ProcessEvent(event);
}

std::vector<wxString> Rows(wxListCtrl *list) {
    std::vector<wxString> out;
    for (long i = 0; i < list->GetItemCount(); i++) out.push_back(list->GetItemText(i));
    return out;
}

// OK as a user presses it: the dialog's code when it closed, else 0.
int PressOk(wxDialog *dialog) {
    // Cleared first because the same dialog may be pressed several times; a refused OK then reads
    // 0 and not a code left from before.
    dialog->SetReturnCode(0);
    Click(dialog->FindWindow(wxID_OK));
    return dialog->GetReturnCode();
}

// Searches the children at every depth for a label equal to the whole text. The window's own label
// is not compared.
bool HasText(wxWindow *window, const wxString &text) {
    for (wxWindow *child : window->GetChildren()) {
        if (child->GetLabel() == text) return true;
        if (HasText(child, text)) return true;
    }
    return false;
}

// The environment is a member, so it already exists when the constructor body publishes its
// address. The destructor body runs before members are destroyed, so the global pointer is cleared
// while the object is still alive.
class AnalysisDialogs : public AnalysisTest {
protected:
    AnalysisDialogs() {
        SetGraphEnvironment(&environment);
        ThreeSeries();
    }
    ~AnalysisDialogs() override { SetGraphEnvironment(nullptr); }

    GraphEnvironment environment;  // a configuration tree of this test
    ScriptedPrompt prompt;
    ModalAnswers modal;
};

TEST_F(AnalysisDialogs, CalcRefusesOkWithoutSeriesThenHandsTheChoiceBack) {
    CalcDialogValues values;
    values.log = log.get();
    values.request.from = Local(2024, 1, 2, 10);
    values.request.to = Local(2024, 1, 2, 12);
    // An entry already in the request, to show that the dialog adds its choice after it.
    values.request.series = {"kept"};
    // The int return type is spelled out because the branches return both a wxWidgets id constant
    // and the int from PressOk, which could not be deduced as one type.
    modal.answer = [&](wxDialog *d) -> int {
        auto *dialog = dynamic_cast<CDialogLogDataCalc *>(d);
        EXPECT_NE(nullptr, dialog);
        // EXPECT does not stop the function, and ASSERT cannot be used where a value is returned,
        // so a wrong dialog type is handled by leaving with Cancel.
        if (dialog == nullptr) return wxID_CANCEL;
        EXPECT_EQ("Obliczenia", dialog->GetTitle());
        EXPECT_EQ("Oblicz", dialog->FindWindow(wxID_OK)->GetLabel());
        EXPECT_EQ("Zamknij", dialog->FindWindow(wxID_CANCEL)->GetLabel());
        EXPECT_EQ((std::vector<wxString>{"t", "rh", "p"}), Rows(dialog->AvailableList()));
        EXPECT_EQ(5u, dialog->PeriodChoice()->GetCount());
        EXPECT_EQ("doba", dialog->PeriodChoice()->GetStringSelection());
        EXPECT_EQ(U("miesiąc"), dialog->PeriodChoice()->GetString(4));
        EXPECT_FALSE(dialog->FindWindow(2361)->IsEnabled());  // "->"
        EXPECT_FALSE(dialog->FindWindow(2362)->IsEnabled());  // "<-"
        EXPECT_FALSE(dialog->FindWindow(2359)->IsEnabled());  // "Usuń schemat"
        // The test sets none of the four quantities, so the ticks show that they are on by
        // default.
        for (int box : {2372, 2373, 2374, 2375}) EXPECT_TRUE(dynamic_cast<wxCheckBox *>(dialog->FindWindow(box))->GetValue());
        EXPECT_EQ(U("Średnia"), dialog->FindWindow(2373)->GetLabel());
        EXPECT_EQ("wszystko", dialog->Range().preset->GetStringSelection());
        // Under the preset for the whole range the date fields are locked; they open only with "od
        // ... do ...".
        EXPECT_FALSE(dialog->Range().from_date->IsEnabled());
        EXPECT_EQ("2024.01.02 10:00:00", dialog->Range().available_from->GetLabel());

        // Nothing is selected yet, so OK is refused with a message and the dialog stays open for
        // the steps below.
        EXPECT_EQ(0, PressOk(dialog));
        EXPECT_EQ((std::vector<wxString>{U("Nie wybrano żadnych kolumn !")}), prompt.Messages());
        // Masked because the style may carry other flags besides the icon.
        EXPECT_EQ(wxICON_ERROR, prompt.shown().back().style & wxICON_ERROR);

        SelectRow(dialog->AvailableList(), 1);
        EXPECT_TRUE(dialog->FindWindow(2361)->IsEnabled());
        Click(dialog->FindWindow(2361));
        EXPECT_EQ((std::vector<wxString>{"rh"}), Rows(dialog->SelectedList()));
        EXPECT_EQ((std::vector<wxString>{"t", "p"}), Rows(dialog->AvailableList()));
        // Moving the row leaves nothing selected in the available list, so the button goes grey
        // again.
        EXPECT_FALSE(dialog->FindWindow(2361)->IsEnabled());
        // No event is sent for the box or for the period below, so the result shows that the
        // dialog reads both when OK is pressed.
        dynamic_cast<wxCheckBox *>(dialog->FindWindow(2374))->SetValue(false);  // "Minimum"
        dialog->PeriodChoice()->SetSelection(0);
        return PressOk(dialog);
    };
    ASSERT_TRUE(RunCalcDialog(nullptr, values));
    // One modal dialog only: the refusal went through the prompt and is not counted here.
    EXPECT_EQ(1, modal.shown);
    EXPECT_EQ((std::vector<std::string>{"kept", "rh"}), values.request.series);
    EXPECT_EQ(0, values.request.period);
    EXPECT_FALSE(values.request.minimum);
    EXPECT_TRUE(values.request.amplitude && values.request.maximum && values.request.average);
    EXPECT_EQ(Local(2024, 1, 2, 10), values.request.from);
    EXPECT_EQ(Local(2024, 1, 2, 12), values.request.to);
}

TEST_F(AnalysisDialogs, CalcCancelLeavesTheValues) {
    CalcDialogValues values;
    values.log = log.get();
    values.select_all = true;
    // An arbitrary marker that must still be there after Cancel.
    values.request.from = 5;
    modal.answer = [&](wxDialog *d) -> int {
        auto *dialog = dynamic_cast<CDialogLogDataCalc *>(d);
        EXPECT_EQ((std::vector<wxString>{"t", "rh", "p"}), Rows(dialog->SelectedList()));
        EXPECT_TRUE(Rows(dialog->AvailableList()).empty());
        return wxID_CANCEL;
    };
    EXPECT_FALSE(RunCalcDialog(nullptr, values));
    EXPECT_TRUE(values.request.series.empty());
    EXPECT_EQ(5, values.request.from);
}

TEST_F(AnalysisDialogs, ReportProfileIsSavedAndLoadedAgain) {
    ReportDialogValues values;
    values.log = log.get();
    values.from = Local(2024, 1, 2, 10);
    values.to = Local(2024, 1, 2, 12);
    // First run: "p" and "t" chosen, the range "od ... do ..." narrowed to
    // 11:00, saved as "dzienny".
    modal.answer = [&](wxDialog *d) -> int {
        // Saving a profile opens the name dialog from inside the report dialog, so this same
        // function is entered a second time while the first call is still running. The dialog's
        // type tells the two apart.
        if (auto *name = dynamic_cast<CDialogLogDataProfileSave *>(d)) {
            EXPECT_EQ("", name->NameField()->GetValue());
            name->NameField()->SetValue("dzienny");
            return PressOk(name);
        }
        auto *dialog = dynamic_cast<CDialogLogDataReport *>(d);
        EXPECT_NE(nullptr, dialog);
        if (dialog == nullptr) return wxID_CANCEL;
        EXPECT_EQ("Konfiguracja raportu", dialog->GetTitle());
        EXPECT_EQ(U("Pokaż"), dialog->FindWindow(wxID_OK)->GetLabel());
        EXPECT_TRUE(HasText(dialog, U("(UWAGA: pierwszą kolumną jest zawsze czas)")));
        EXPECT_TRUE(HasText(dialog, "Serie danych wybrane do raportu:"));
        // Row 2 is p. That leaves t, rh, so row 0 is then t, and the selection is p, t. The second
        // run expects the profile to bring back this order.
        SelectRow(dialog->AvailableList(), 2);
        Click(dialog->FindWindow(1045));
        SelectRow(dialog->AvailableList(), 0);
        Click(dialog->FindWindow(1045));
        Choose(dialog->Range().preset, 1);
        EXPECT_TRUE(dialog->Range().from_date->IsEnabled());
        EXPECT_TRUE(dialog->Range().to_date->IsEnabled());
        // Date and time are separate fields. Each gets the full 11:00 moment, so the two agree
        // whichever part is taken from each.
        dialog->Range().to_date->SetValue(wxDateTime(static_cast<time_t>(Local(2024, 1, 2, 11))));
        dialog->Range().to_time->SetValue(wxDateTime(static_cast<time_t>(Local(2024, 1, 2, 11))));
        // The click returns only after the nested name dialog has ended, so the combo can be
        // checked right away.
        Click(dialog->FindWindow(1080));  // "Zapisz schemat"
        EXPECT_EQ((std::vector<wxString>{"dzienny"}), [&] {
            std::vector<wxString> names;
            for (unsigned i = 0; i < dialog->ProfileChoice()->GetCount(); i++) names.push_back(dialog->ProfileChoice()->GetString(i));
            return names;
        }());
        EXPECT_EQ(0, dialog->ProfileChoice()->GetSelection());
        EXPECT_TRUE(dialog->FindWindow(1081)->IsEnabled());
        // Cancel drops the choice of series and range, but the profile saved a moment ago stays.
        return wxID_CANCEL;
    };
    ASSERT_FALSE(RunReportDialog(nullptr, values));
    // Two dialogs: the report and the name dialog inside it.
    EXPECT_EQ(2, modal.shown);
    EXPECT_TRUE(values.series.empty());

    // Second run: the profile brings back both series and the range.
    modal.answer = [&](wxDialog *d) -> int {
        auto *dialog = dynamic_cast<CDialogLogDataReport *>(d);
        if (dialog == nullptr) return wxID_CANCEL;
        EXPECT_EQ(wxNOT_FOUND, dialog->ProfileChoice()->GetSelection());
        EXPECT_TRUE(Rows(dialog->SelectedList()).empty());
        Choose(dialog->ProfileChoice(), 0);
        EXPECT_EQ((std::vector<wxString>{"p", "t"}), Rows(dialog->SelectedList()));
        EXPECT_EQ(U("od ... do ..."), dialog->Range().preset->GetStringSelection());
        EXPECT_TRUE(dialog->FindWindow(1081)->IsEnabled());
        return PressOk(dialog);
    };
    // The first run was cancelled, so the values still hold the full range up to 12:00. The 11:00
    // checked below can come only from the profile.
    ASSERT_TRUE(RunReportDialog(nullptr, values));
    EXPECT_EQ((std::vector<std::string>{"p", "t"}), values.series);
    EXPECT_EQ(Local(2024, 1, 2, 10), values.from);
    EXPECT_EQ(Local(2024, 1, 2, 11), values.to);

    // Deleting it, confirmed: the combo is empty and every series is back.
    prompt.AnswerMessage(wxID_YES);
    modal.answer = [&](wxDialog *d) -> int {
        auto *dialog = dynamic_cast<CDialogLogDataReport *>(d);
        Choose(dialog->ProfileChoice(), 0);
        Click(dialog->FindWindow(1081));
        EXPECT_EQ(0u, dialog->ProfileChoice()->GetCount());
        // Loading the profile left only rh available. Deleting it sends p and t back to the end of
        // the list, hence rh, p, t and not the original t, rh, p.
        EXPECT_EQ((std::vector<wxString>{"rh", "p", "t"}), Rows(dialog->AvailableList()));
        EXPECT_EQ("wszystko", dialog->Range().preset->GetStringSelection());
        EXPECT_FALSE(dialog->FindWindow(1081)->IsEnabled());
        return wxID_CANCEL;
    };
    EXPECT_FALSE(RunReportDialog(nullptr, values));
    EXPECT_EQ(U("Czy na pewno chcesz usunąć profil dzienny ?"), prompt.Messages().back());
}

// Shown at its first size, the report dialog's labels are whole and keep
// off the frame of their box.
TEST_F(AnalysisDialogs, TheReportDialogsLabelsAreWholeAndInside) {
    ReportDialogValues values;
    values.log = log.get();
    values.from = Local(2024, 1, 2, 10);
    values.to = Local(2024, 1, 2, 12);
    // Starts with a dummy entry, so the test fails if the answer function never runs.
    std::vector<std::string> cut{"not shown"};
    modal.answer = [&](wxDialog *d) -> int {
        // The dialog is really shown and its events are handled, so the labels are measured after
        // layout. It is hidden again before the function returns.
        d->Show();
        PumpEvents();
        cut = CutLabels(d);
        d->Hide();
        return wxID_CANCEL;
    };
    EXPECT_FALSE(RunReportDialog(nullptr, values));
    EXPECT_EQ(std::vector<std::string>{}, cut);
}

TEST_F(AnalysisDialogs, HistogramSettingsRefuseMinimumNotBelowMaximum) {
    HistogramDialogValues values;
    values.log = log.get();
    // A degree sign in the single-byte encoding. The literal is split because "C" would be read as
    // part of the hex escape.
    values.unit = "\xb0" "C";
    values.decimals = 1;
    // With one decimal these integers are tenths: 500 is shown as "50,0", and the step 0 as "0,0".
    values.lower = 0;
    values.upper = 500;
    values.step = 0;
    values.from = Local(2024, 1, 2, 10);  // the whole available range
    values.to = Local(2024, 1, 2, 12);
    modal.answer = [&](wxDialog *d) -> int {
        auto *dialog = dynamic_cast<CDialogLogDataHistogramSettings *>(d);
        EXPECT_NE(nullptr, dialog);
        if (dialog == nullptr) return wxID_CANCEL;
        EXPECT_EQ("Ustawienia histogramu", dialog->GetTitle());
        auto *lower = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(1629));
        auto *upper = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(1630));
        auto *step = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(1631));
        EXPECT_EQ("0,0", lower->GetValue());
        EXPECT_EQ("50,0", upper->GetValue());
        EXPECT_EQ("0,0", step->GetValue());
        for (int unit : {1632, 1633, 1634}) EXPECT_EQ(U("°C"), dialog->FindWindow(unit)->GetLabel());
        EXPECT_EQ("wszystko", dialog->Range().preset->GetStringSelection());
        EXPECT_FALSE(dialog->Range().to_time->IsEnabled());
        EXPECT_EQ("Anuluj", dialog->FindWindow(wxID_CANCEL)->GetLabel());

        // Equal to the maximum, which is already enough for a refusal.
        lower->SetValue("50,0");
        EXPECT_EQ(0, PressOk(dialog));
        EXPECT_EQ((std::vector<wxString>{U("Wartość minimum większa od maksimum!")}), prompt.Messages());
        lower->SetValue("x");
        EXPECT_EQ(0, PressOk(dialog));
        EXPECT_EQ(U("Wprowadź poprawną liczbę !"), prompt.Messages().back());
        // The decimal part may be left out: "20" is read as 20,0 and comes back as 200.
        lower->SetValue("20");
        step->SetValue("0");
        return PressOk(dialog);
    };
    ASSERT_TRUE(RunHistogramSettingsDialog(nullptr, values));
    EXPECT_EQ(200, values.lower);
    EXPECT_EQ(500, values.upper);
    EXPECT_EQ(1, values.step);  // one unit of the last decimal
    EXPECT_EQ(Local(2024, 1, 2, 10), values.from);
    EXPECT_EQ(Local(2024, 1, 2, 12), values.to);
}

TEST_F(AnalysisDialogs, RangeDialogByMode) {
    // Fixes "now" at 8:00 on 5 March, two months after the log's data. The read case therefore
    // expects 4 March 8:00 to 5 March 8:00, a range outside the data.
    ManualClock clock(int64_t{Local(2024, 3, 5, 8)} * 1000);
    struct Case {
        bool write;
        const char *caption;
        const char *preset;
        int64_t from, to;
    } cases[] = {
        {true, "Zapis danych", "wszystko", Local(2024, 1, 2, 10), Local(2024, 1, 2, 12)},
        {false, "Odczyt danych", "ostatnia doba", Local(2024, 3, 4, 8), Local(2024, 3, 5, 8)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        RangeDialogValues values;
        values.log = log.get();
        values.write = c.write;
        // A value that is no expected result, so the 0 or 7 checked after OK must have been
        // written by the dialog.
        values.preset = -5;
        values.from = Local(2024, 1, 2, 10);
        values.to = Local(2024, 1, 2, 12);
        modal.answer = [&](wxDialog *d) -> int {
            auto *dialog = dynamic_cast<CDialogLogDataRange *>(d);
            EXPECT_NE(nullptr, dialog);
            if (dialog == nullptr) return wxID_CANCEL;
            EXPECT_EQ(c.caption, dialog->GetTitle());
            EXPECT_TRUE(HasText(dialog, U("Przedział czasu wybrany do odczytu:")));
            EXPECT_TRUE(HasText(dialog, U("Dostępny przedział czasu:")));
            EXPECT_EQ(U(c.preset), dialog->Range().preset->GetStringSelection());
            EXPECT_FALSE(dialog->Range().from_date->IsEnabled());
            EXPECT_FALSE(dialog->Range().to_date->IsEnabled());
            return PressOk(dialog);
        };
        ASSERT_TRUE(RunRangeDialog(nullptr, values));
        EXPECT_EQ(c.write ? 0 : 7, values.preset);
        EXPECT_EQ(c.from, values.from);
        EXPECT_EQ(c.to, values.to);
    }
    // "od ... do ..." enables both ends on the available range.
    RangeDialogValues values;
    values.write = true;
    values.from = Local(2024, 1, 2, 10);
    values.to = Local(2024, 1, 2, 12);
    modal.answer = [&](wxDialog *d) -> int {
        auto *dialog = dynamic_cast<CDialogLogDataRange *>(d);
        Choose(dialog->Range().preset, 1);
        EXPECT_TRUE(dialog->Range().from_date->IsEnabled());
        EXPECT_TRUE(dialog->Range().to_time->IsEnabled());
        return PressOk(dialog);
    };
    ASSERT_TRUE(RunRangeDialog(nullptr, values));
    EXPECT_EQ(1, values.preset);
    // The fields were opened but not changed, so the bounds come back as they were given.
    EXPECT_EQ(Local(2024, 1, 2, 10), values.from);
    EXPECT_EQ(Local(2024, 1, 2, 12), values.to);
}

}  // namespace

// With English chosen (the catalogue that ships), the analysis dialogs show
// no Polish text of the program's own.
TEST_F(AnalysisDialogs, InEnglishTheyShowNoPolishText) {
    // Installed before any dialog is run. ASSERT stops the test here when the catalogue does not
    // load, as the checks below would then only list untranslated texts.
    ASSERT_TRUE(InstallLanguage(1, QVX_PROGRAM_FOLDER).program) << QVX_PROGRAM_FOLDER "/lang/en/logger.mo";
    std::vector<wxString> polish;
    std::vector<wxString> titles;
    modal.answer = [&](wxDialog *d) -> int {
        titles.push_back(d->GetTitle());
        // Collected from all three dialogs and compared once at the end, so a failure names every
        // leftover text together.
        for (const wxString &text : PolishTexts(d)) polish.push_back(text);
        return wxID_CANCEL;
    };
    CalcDialogValues calc;
    calc.log = log.get();
    calc.select_all = true;
    RunCalcDialog(nullptr, calc);
    ReportDialogValues report;
    report.log = log.get();
    RunReportDialog(nullptr, report);
    HistogramDialogValues histogram;
    histogram.log = log.get();
    histogram.unit = "\xb0" "C";
    histogram.decimals = 1;
    RunHistogramSettingsDialog(nullptr, histogram);
    // Proves that each dialog was opened, in this order. Without it, the empty list of Polish
    // texts would also pass if none had appeared.
    EXPECT_EQ((std::vector<wxString>{"Calculations", "Report settings", "Histogram settings"}), titles);
    EXPECT_EQ(std::vector<wxString>{}, polish);
    // Takes the English catalogue out again, since other tests in this program expect the Polish
    // texts.
    RemoveLanguage();
}
