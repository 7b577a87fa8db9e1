#include <gtest/gtest.h>

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/controls/CListCtrlPrint.h"
#include "qvxcwin/graph/CGraphCtrl.h"
#include "qvxcwin/logdata/AnalysisChoice.h"
#include "qvxcwin/graph/CViewLogDataGraph.h"
#include "qvxcwin/graph/GraphDialogForm.h"
#include "qvxcwin/logview/CDialogLogDataPassword.h"
#include "qvxcwin/logview/CViewLogDataAlarms.h"
#include "qvxcwin/logview/CViewLogDataHistogram.h"
#include "qvxcwin/logview/CViewLogDataReport.h"
#include "qvxcwin/logview/LogDataLists.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"
#include "qvxcwin/app/MdiTabs.h"
#include "qvxcwin/report/CDialogSheet.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/GtkInput.h"
#include "qvxcwin/report/tests/pdf_tools.h"
#include "qvxcwin/testing/PolishTexts.h"
#include "qvxcwin/testing/PrintToFile.h"
#include "qvxcwin/res/Translation.h"

namespace {

const uint32_t kStart = Local(2024, 1, 2, 10);

std::vector<wxString> Row(wxListCtrl *list, long row) {
    std::vector<wxString> cells;
    for (int c = 0; c < list->GetColumnCount(); c++) cells.push_back(list->GetItemText(row, c));
    return cells;
}

bool Bold(wxWindow *window) { return window != nullptr && window->GetFont().GetWeight() == wxFONTWEIGHT_BOLD; }

wxString StatusText(CChildFrame *frame) { return frame->GetPlainStatusBar()->GetStatusText(0); }

class LogDataWindow : public LogWindows {
protected:
    // Device 100 with an alarm series of two episodes; device 200 with a
    // software-alarm series and a histogram.
    std::string First() {
        return WriteFile("a.qdm", "100", kStart, 3, [](CLogData &log) {
            AddAlarm(log, "t", kStart, 90, "> 25,0");
            AddAlarm(log, "t", kStart + 120, 0, "< 10,0");
        });
    }
    std::string Second() {
        return WriteFile("b.qdm", "200", kStart, 2, [](CLogData &log) {
            AddAlarm(log, "t", kStart, 30, "soft", true);
            CLogDataHistogram h(1);
            h.m_header.start = kStart;
            h.m_header.stop = kStart + 60;
            std::strcpy(h.m_header.type, "x3.1");
            log.WriteHistogram("h", h);
        });
    }
    // "Pokaż raport" on the records page of the first file, "Konfiguracja
    // raportu" answered with every record series.
    void ShowReportOfFirst() {
        OpenFile(First());
        CViewLogData *view = DataView();
        view->SelectPage(1);
        ScriptedDialogs dialogs;
        dialogs.report = [](ReportDialogValues &v) {
            v.series = RecordSeriesNames(*v.log);
            return true;
        };
        view->DoCommand(kCmdLogReport);
        PumpEvents();
    }
};

TEST_F(LogDataWindow, TwoFilesMergeIntoOneWindow) {
    ASSERT_NE(nullptr, OpenFile(First()));
    ASSERT_NE(nullptr, OpenFile(Second()));
    ASSERT_EQ(1u, Views<CViewLogData>().size());
    EXPECT_EQ(1u, manager->GetDocuments().GetCount());
    CViewLogData *view = DataView();
    EXPECT_EQ((std::vector<wxString>{"Opis", "Historia", "Alarmy", wxString::FromUTF8("Alarmy wg historii pomiarów"),
                                     "Histogramy"}),
              TabTexts());
    EXPECT_EQ(wxString::FromUTF8("Pamięć rejestracji (Zbiór danych)"), view->Frame()->GetTitle());
    // The "Historia" page is shown, with the counts of both devices.
    EXPECT_EQ(1, view->Tabs()->GetSelection());
    EXPECT_EQ(wxString::FromUTF8("Ilość zmiennych: 2, ilość rekordów: 5, dane od 2024.01.02 10:00:00 do "
                                 "2024.01.02 10:02:00"),
              StatusText(view->Frame()));
    wxListCtrl *records = view->List(1);
    ASSERT_EQ(2, records->GetItemCount());
    EXPECT_EQ((std::vector<wxString>{"t", "3", "2024.01.02 10:00:00", "2024.01.02 10:02:00"}), Row(records, 0));
    EXPECT_EQ("2/t", records->GetItemText(1, 0));
    for (size_t i = 0; i < view->Tabs()->GetPageCount(); i++) EXPECT_TRUE(Bold(ListHeader(view->List(i)))) << i;
    EXPECT_EQ(wxString::FromUTF8("Ilość histogramów: 1"), (view->SelectPage(4), StatusText(view->Frame())));
}

// Pages made by a later merge, when the window has its size already.
TEST_F(LogDataWindow, PagesOfALaterMergeStayAboveTheToolbarWithColumnsAcrossTheList) {
    OpenFile(First());
    CViewLogData *view = DataView();
    // The size that the toolkit gives the window once it is shown.
    view->Frame()->SetSize(900, 600);
    PumpEvents();
    OpenFile(Second());
    wxToolBar *bar = view->Frame()->GetFrameToolBar();
    ASSERT_NE(nullptr, bar);
    for (size_t i = 0; i < view->Tabs()->GetPageCount(); i++) {
        view->SelectPage(static_cast<int>(i));
        PumpEvents();
        wxListCtrl *list = view->List(i);
        EXPECT_LT(list->GetScreenRect().GetBottom(), bar->GetScreenRect().GetTop()) << i;
        int sum = 0;
        for (int c = 0; c < list->GetColumnCount(); c++) sum += list->GetColumnWidth(c);
        const int w = list->GetClientSize().x;
        // The text page leaves 20 pixels free at its right.
        EXPECT_EQ(view->Pages().page(i).kind() == kPageInfo ? w - 20 : w, sum) << i;
    }
    // A click on a toolbar button reaches the view.
    view->SelectPage(1);
    ScriptedDialogs dialogs;
    dialogs.report = [](ReportDialogValues &) { return true; };
    bar->OnLeftClick(MenuId(kCmdLogReport), false);
    PumpEvents();
    ASSERT_TRUE(dialogs.report_given.has_value());
    std::vector<wxString> titles;
    for (wxView *v : Views<wxView>())
        if (v != view) titles.push_back(static_cast<wxTopLevelWindow *>(v->GetFrame())->GetTitle());
    EXPECT_EQ(std::vector<wxString>{wxString::FromUTF8("Raport z historii pomiarów (Zbiór danych)")}, titles);
}

// "Pokaż wykres": the graph dialog over the data set, then a graph window
// on the document with the dialog's series, range and time-axis mode, which
// redraws when another file merges in.
TEST_F(LogDataWindow, TheGraphCommandOpensAGraphWindowWithTheChosenSeries) {
    OpenFile(First());
    CViewLogData *view = DataView();
    view->SelectPage(1);
    int64_t from = 0, to = 0;
    SetGraphSettingsRunner([&](wxWindow *, GraphDialogForm &f) {
        f.Init();
        EXPECT_EQ(Document()->GetLogData(), f.m_logData);
        EXPECT_EQ(0, f.m_editMode);
        f.MoveAllToAvailable();
        f.MoveToSelected(0);
        f.SetValue(kGraphXAxisMode, 1);
        f.SetText(kGraphXAxisLength, "30");
        const bool ok = f.Accept();
        from = f.m_from;
        to = f.m_to;
        return ok;
    });
    Document()->ShowGraph();
    SetGraphSettingsRunner(nullptr);
    PumpEvents();
    std::vector<CViewLogDataGraph *> graphs = Views<CViewLogDataGraph>();
    ASSERT_EQ(1u, graphs.size());
    const GraphModel &graph = graphs[0]->Graph().model();
    EXPECT_EQ(Document()->GetLogData(), graph.m_logData);
    ASSERT_EQ(1u, graph.m_seriesList.series.size());
    EXPECT_EQ(from, graph.m_timeFrom);
    EXPECT_EQ(to, graph.m_timeTo);
    EXPECT_EQ(30 * 60, graph.m_windowSpan);
    EXPECT_EQ(0, graph.m_fixedStep);
    EXPECT_EQ(1, graph.m_zoomState);

    // Another file merged in: the graph draws afresh at its next paint.
    graphs[0]->Graph().model().m_dirty = false;
    OpenFile(Second());
    PumpEvents();
    EXPECT_TRUE(graphs[0]->Graph().model().m_dirty);

    // Cancel opens nothing.
    SetGraphSettingsRunner([](wxWindow *, GraphDialogForm &) { return false; });
    Document()->ShowGraph();
    SetGraphSettingsRunner(nullptr);
    EXPECT_EQ(1u, Views<CViewLogDataGraph>().size());
}

// A graph whose series cannot be read (the window took the graph, then its
// first reading failed): the failure is shown, and quitting the program
// afterwards closes every window once (under the sanitizers a second delete
// of the graph would end the test).
TEST_F(LogDataWindow, AGraphWhoseFirstReadingFailsLetsTheProgramQuit) {
    OpenFile(First());
    // Records of 9 bytes under a 2-byte value: the graph reads no cell of them.
    CLogData *set = Document()->GetLogData();
    qdb_entry_t *bad = nullptr;
    ASSERT_EQ(0, qdb_entry_open(set, &bad, QDM_RECORDS, "bad", kX31, 1, 9));
    ASSERT_EQ(0, qdb_write(set, bad, 0, 9, "abcdefghi"));
    CViewLogData *view = DataView();
    view->SelectPage(1);
    SetGraphSettingsRunner([](wxWindow *, GraphDialogForm &f) {
        f.Init();
        f.MoveAllToSelected();
        return f.Accept();
    });
    view->DoCommand(kCmdLogGraph);
    SetGraphSettingsRunner(nullptr);
    PumpEvents();
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Błąd dostępu do pliku rejestracji danych")))
        << prompt.Messages()[0];
    EXPECT_EQ(1u, Views<CViewLogDataGraph>().size());

    // "Plik" -> "Zakończ" closes the main window, and with it every document.
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(frame->Close());
    PumpEvents();
    frame = nullptr;  // gone with its close
    EXPECT_EQ(nullptr, Document());
    EXPECT_EQ(nullptr, GetAppLogData());
}

// "Pokaż raport" without the report dialog: every record series over the
// whole range, one row per record; the table is made once and stays as it
// is when another file merges in.
TEST_F(LogDataWindow, TheReportCommandOpensATableOfTheRecords) {
    ShowReportOfFirst();
    std::vector<CViewLogDataReport *> reports = Views<CViewLogDataReport>();
    ASSERT_EQ(1u, reports.size());
    // The window took the list before the document emptied it.
    EXPECT_TRUE(Document()->m_seriesNames.empty());
    auto *frame = static_cast<wxTopLevelWindow *>(reports[0]->GetFrame());
    EXPECT_EQ(wxString::FromUTF8("Raport z historii pomiarów (Zbiór danych)"), frame->GetTitle());
    CReportTableList *list = reports[0]->Window()->List();
    ASSERT_EQ(2, list->GetColumnCount());
    ASSERT_EQ(3, list->GetItemCount());
    EXPECT_EQ((std::vector<wxString>{"2024.01.02 10:01:00", "20,1"}), Row(list, 1));

    OpenFile(Second());
    PumpEvents();
    ASSERT_EQ(1u, Views<CViewLogDataReport>().size());
    EXPECT_EQ(3, list->GetItemCount());
    EXPECT_EQ((std::vector<wxString>{"2024.01.02 10:02:00", "20,2"}), Row(list, 2));
}

// In a data set of two devices the table's title names the device of its
// columns, not the other one.
TEST_F(LogDataWindow, TheReportOfASecondDevicesSeriesNamesThatDevice) {
    OpenFile(First());
    OpenFile(Second());
    CViewLogData *view = DataView();
    view->SelectPage(1);
    ScriptedDialogs dialogs;
    dialogs.report = [](ReportDialogValues &v) {
        v.series = {"2/t"};
        return true;
    };
    view->DoCommand(kCmdLogReport);
    PumpEvents();
    std::vector<CViewLogDataReport *> reports = Views<CViewLogDataReport>();
    ASSERT_EQ(1u, reports.size());
    const std::string title = reports[0]->Window()->FullTitle();
    EXPECT_NE(std::string::npos, title.find("sn 200")) << title;
    EXPECT_EQ(std::string::npos, title.find("sn 100")) << title;
}

// Ctrl+A in the table selects every row, as the toolkit's lists do, and
// "Kopiuj" then takes them all.
TEST_F(LogDataWindow, CtrlASelectsEveryRowOfTheReportAndCopyTakesThemAll) {
    ShowReportOfFirst();
    std::vector<CViewLogDataReport *> reports = Views<CViewLogDataReport>();
    ASSERT_EQ(1u, reports.size());
    wxDynamicCast(reports[0]->GetFrame(), wxMDIChildFrame)->Activate();
    PumpEvents();
    CReportViewWindow *window = reports[0]->Window();
    CReportTableList *list = window->List();
    ASSERT_EQ(3, list->GetItemCount());
    list->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->SetFocus();
    PumpEvents();
    ASSERT_EQ(std::vector<size_t>{1}, list->SelectedRows());
    PressKey(list, 'A', wxMOD_CONTROL);
    EXPECT_EQ((std::vector<size_t>{0, 1, 2}), list->SelectedRows());

    window->OnTool(CReportViewWindow::kCopy);
    wxString copied;
    {
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        wxTextDataObject text;
        ASSERT_TRUE(wxTheClipboard->GetData(text));
        copied = text.GetText();
    }
    for (const char *time : {"2024.01.02 10:00:00", "2024.01.02 10:01:00", "2024.01.02 10:02:00"})
        EXPECT_TRUE(copied.Contains(time)) << time << " in " << copied;

    // Ctrl+A on an empty table selects nothing and asks nothing.
    list->SetItemCount(0);
    PressKey(list, 'A', wxMOD_CONTROL);
    EXPECT_TRUE(list->SelectedRows().empty());
}

// The report saved as CSV onto a symbolic link: the rows go to the file the
// link names, and the link stays a link.
TEST_F(LogDataWindow, AReportSavedOverALinkGoesToItsTarget) {
    ShowReportOfFirst();
    ASSERT_EQ(1u, Views<CViewLogDataReport>().size());
    ASSERT_EQ(0, mkdir((client.folder / "real").c_str(), 0700));
    client.folder.Write("real/r.csv", "old");
    ASSERT_EQ(0, symlink("real/r.csv", (client.folder / "link.csv").c_str()));
    prompt.AnswerFile(wxString(client.folder / "link.csv"));
    Views<CViewLogDataReport>()[0]->Window()->SaveToFile();
    EXPECT_TRUE(prompt.Messages().empty());
    struct stat st;
    ASSERT_EQ(0, lstat((client.folder / "link.csv").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const std::string csv = client.folder.Read("real/r.csv");
    EXPECT_NE(std::string::npos, csv.find("2024.01.02 10:01:00")) << csv;
    EXPECT_EQ(std::string::npos, csv.find("old")) << csv;
}

// "Pokaż histogram" on a record series bins it over the whole range; on a
// stored histogram it shows that one. A merge recomputes the statistics of
// the record series.
TEST_F(LogDataWindow, TheHistogramCommandOpensAHistogramWindow) {
    OpenFile(First());
    CViewLogData *view = DataView();
    view->SelectPage(1);
    // "Ustawienia histogramu" answered with OK on what it was given.
    ScriptedDialogs dialogs;
    dialogs.histogram = [](HistogramDialogValues &) { return true; };
    view->DoCommand(kCmdLogHistogram);
    PumpEvents();
    std::vector<CViewLogDataHistogram *> histograms = Views<CViewLogDataHistogram>();
    ASSERT_EQ(1u, histograms.size());
    EXPECT_EQ(wxString::FromUTF8("Histogram (Zbiór danych)"),
              static_cast<wxTopLevelWindow *>(histograms[0]->GetFrame())->GetTitle());
    HistogramModel &series = histograms[0]->Window()->Model();
    EXPECT_EQ("t", series.m_entryName);
    EXPECT_EQ(QDM_RECORDS, series.m_kind);
    EXPECT_FALSE(series.m_refusal.has_value());
    EXPECT_FALSE(series.m_histogram.m_bins.empty());
    EXPECT_TRUE(series.m_statsEnabled);

    series.m_statsEnabled = false;
    OpenFile(Second());
    PumpEvents();
    EXPECT_TRUE(series.m_statsEnabled);

    view->SelectPage(4);
    view->DoCommand(kCmdLogHistogram);
    PumpEvents();
    histograms = Views<CViewLogDataHistogram>();
    ASSERT_EQ(2u, histograms.size());
    const HistogramModel &stored = histograms[1]->Window()->Model();
    EXPECT_EQ("2/h", stored.m_entryName);
    EXPECT_EQ(QDM_HISTOGRAM, stored.m_kind);
    EXPECT_EQ(1, stored.m_decimals);
    EXPECT_FALSE(stored.m_refusal.has_value());
}

// "Utwórz raport PDF": the sheet dialog over the data set, modal.
TEST_F(LogDataWindow, TheSheetsCommandRunsTheSheetDialog) {
    OpenFile(First());
    ModalAnswers answers;
    bool sheet = false;
    answers.answer = [&](wxDialog *dialog) {
        sheet = dynamic_cast<CDialogSheet *>(dialog) != nullptr;
        return wxID_CANCEL;
    };
    DataView()->DoCommand(kCmdLogSheets);
    EXPECT_EQ(1, answers.shown);
    EXPECT_TRUE(sheet);
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(LogDataWindow, CommandsFollowTheShownPage) {
    OpenFile(First());
    CViewLogData *view = DataView();
    EXPECT_TRUE(view->IsCommandEnabled(kCmdLogGraph));
    EXPECT_TRUE(view->IsCommandEnabled(kCmdLogCalc));
    // The data set's information, whatever the page.
    EXPECT_TRUE(view->IsCommandEnabled(kCmdLogInfo));
    view->SelectPage(0);
    EXPECT_EQ(kPageInfo, view->GetCurrentPageKind());
    EXPECT_FALSE(view->IsCommandEnabled(kCmdLogGraph));
    EXPECT_TRUE(view->IsCommandEnabled(kCmdLogSave));
    wxToolBar *bar = view->Frame()->GetFrameToolBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ("Informacje", bar->FindById(MenuId(kCmdLogInfo))->GetLabel());
    EXPECT_EQ("Raport PDF", bar->FindById(MenuId(kCmdLogSheets))->GetLabel());
    bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    EXPECT_FALSE(bar->GetToolEnabled(MenuId(kCmdLogGraph)));
    EXPECT_TRUE(bar->GetToolEnabled(MenuId(kCmdLogSave)));
}

TEST_F(LogDataWindow, AWrongPasswordTwiceLeavesTheDataSetAsItWas) {
    OpenFile(First());
    const auto before = EntryNames(*Document()->GetLogData());
    qdb_params_t params;
    qdb_params_default(&params);
    params.cipher_kind = 2;
    params.password = "tajne";
    const std::string locked = WriteFile("locked.qdm", "300", kStart, 2, {}, &params);
    ModalAnswers answers;
    answers.answer = [](wxDialog *dialog) {
        auto *password = dynamic_cast<CDialogLogDataPassword *>(dialog);
        if (password == nullptr) return static_cast<int>(wxID_CANCEL);
        EXPECT_EQ(wxString::FromUTF8("Podaj hasło"), password->GetTitle());
        password->Field()->ChangeValue("zle");
        return static_cast<int>(wxID_OK);
    };
    EXPECT_EQ(nullptr, OpenFile(locked));
    EXPECT_EQ(1, answers.shown);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Plik: ") + wxString(locked) +
                  wxString::FromUTF8("\r\n\r\nOdczyt pliku nie jest możliwy - niewłaściwe hasło"),
              prompt.Messages()[0]);
    EXPECT_EQ(before, EntryNames(*Document()->GetLogData()));
    // The right one merges the file as a third device.
    answers.answer = [](wxDialog *dialog) {
        dynamic_cast<CDialogLogDataPassword *>(dialog)->Field()->ChangeValue("tajne");
        return static_cast<int>(wxID_OK);
    };
    ASSERT_NE(nullptr, OpenFile(locked));
    EXPECT_NE(nullptr, Document()->GetLogData()->FindEntry(QDM_RECORDS, "2/t"));
}

TEST_F(LogDataWindow, AFirstFileThatCannotBeReadLeavesNoWindow) {
    EXPECT_EQ(nullptr, OpenFile(client.folder / "missing.qdm"));
    EXPECT_EQ(nullptr, Document());
    EXPECT_EQ(nullptr, GetAppLogData());
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Błąd dostępu do pliku rejestracji danych")));
}

TEST_F(LogDataWindow, TheAlarmWindowListsTheEpisodes) {
    OpenFile(First());
    Document()->OpenAlarmWindow(nullptr);
    PumpEvents();
    ASSERT_EQ(1u, Views<CViewLogDataAlarms>().size());
    CViewLogDataAlarms *alarms = Views<CViewLogDataAlarms>()[0];
    EXPECT_EQ(wxString::FromUTF8("Alarmy (Zbiór danych)"), alarms->Frame()->GetTitle());
    CListCtrlPrint *list = alarms->List();
    ASSERT_EQ(2, list->GetItemCount());
    EXPECT_EQ((std::vector<wxString>{"t", "> 25,0", "2024.01.02 10:00:00 - 2024.01.02 10:01:30", "1 min 30 s"}),
              Row(list, 0));
    EXPECT_EQ((std::vector<wxString>{"t", "< 10,0", "2024.01.02 10:02:00", "-"}), Row(list, 1));
    EXPECT_EQ(0, list->GetSelectedItemCount());
    EXPECT_EQ(wxString::FromUTF8("Ilość alarmów: 2"), StatusText(alarms->Frame()));
    EXPECT_TRUE(Bold(alarms->InfoBox()));
    EXPECT_TRUE(Bold(ListHeader(list)));
    EXPECT_EQ(wxString::FromUTF8("Źródło:\tQELTRO TQ205 sn 100"), alarms->InfoField()->GetValue().BeforeFirst('\n'));
}

TEST_F(LogDataWindow, ADoubleClickedAlarmRowOpensItsSeriesSelected) {
    OpenFile(First());
    CViewLogData *view = DataView();
    view->SelectPage(2);
    ASSERT_EQ(kPageAlarms, view->GetCurrentPageKind());
    view->List(2)->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    view->OnDoubleClick();
    PumpEvents();
    ASSERT_EQ(1u, Views<CViewLogDataAlarms>().size());
    CViewLogDataAlarms *alarms = Views<CViewLogDataAlarms>()[0];
    EXPECT_EQ(2, alarms->List()->GetSelectedItemCount());
    EXPECT_EQ(wxString::FromUTF8("Ilość alarmów: 2, zaznaczonych: 2"), StatusText(alarms->Frame()));
    // A double click on "Historia" does nothing.
    view->SelectPage(1);
    view->List(1)->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    view->OnDoubleClick();
    EXPECT_EQ(1u, Views<CViewLogDataAlarms>().size());
}

TEST_F(LogDataWindow, TheHistogramNeedsASelectedRowWhenThereAreSeveral) {
    OpenFile(First());
    OpenFile(Second());
    CViewLogData *view = DataView();
    view->SelectPage(1);
    view->DoCommand(kCmdLogHistogram);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Nie wybrano żadnego histogramu !")));
}

TEST_F(LogDataWindow, ClosingTheDataSetWindowAsksForTheOthers) {
    OpenFile(First());
    Document()->OpenAlarmWindow(nullptr);
    PumpEvents();
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(DataView()->Frame()->Close(false));
    PumpEvents();
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Zamknięcie okna pamięci rejestracji")));
    EXPECT_EQ(1u, Views<CViewLogDataAlarms>().size());
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(DataView()->Frame()->Close(false));
    PumpEvents();
    EXPECT_EQ(nullptr, Document());
    EXPECT_EQ(nullptr, GetAppLogData());
}

TEST_F(LogDataWindow, AnAlarmWindowClosesAlone) {
    OpenFile(First());
    Document()->OpenSoftAlarmWindow(nullptr);
    PumpEvents();
    ASSERT_EQ(1u, Views<CViewLogDataSoftAlarms>().size());
    EXPECT_TRUE(Views<CViewLogDataSoftAlarms>()[0]->Frame()->Close(false));
    PumpEvents();
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_TRUE(Views<CViewLogDataAlarms>().empty());
    ASSERT_NE(nullptr, DataView());
    EXPECT_NE(nullptr, GetAppLogData());
}

// Printed: the selected rows when there are any, else all.
TEST_F(LogDataWindow, TheAlarmListPrintsItsHeaderAndRows) {
    OpenFile(First());
    Document()->OpenAlarmWindow(nullptr);
    PumpEvents();
    CViewLogDataAlarms *alarms = Views<CViewLogDataAlarms>()[0];
    wxBitmap page(600, 800, 24);
    auto print = [&] {
        prompt.AnswerPrint([&page] {
            auto dc = std::make_unique<wxMemoryDC>(page);
            dc->SetBackground(*wxWHITE_BRUSH);
            dc->Clear();
            return std::unique_ptr<wxDC>(std::move(dc));
        });
        alarms->Print();
        return page.ConvertToImage();
    };
    // The header begins at the margin of a third of an inch; the rows
    // follow the titles, a fifth of an inch each (the band below leaves out
    // the ends of the first row's lines).
    const int dpi = wxMemoryDC(page).GetPPI().y;
    const int m = dpi / 3, line = dpi / 5;
    // The header (the data set's title) takes a line for each of its lines.
    const int extra = static_cast<int>(alarms->InfoField()->GetValue().Freq('\n'));
    const wxRect second_row(0, m + (4 + extra) * line + 2, 600, line - 2);
    wxImage image = print();
    EXPECT_LT(CountPixels(image, wxRect(m, m, 200, 12), *wxWHITE), 200 * 12);
    EXPECT_LT(CountPixels(image, second_row, *wxWHITE), 600 * (line - 2));
    alarms->List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    image = print();
    EXPECT_LT(CountPixels(image, wxRect(m, m, 200, 12), *wxWHITE), 200 * 12);
    EXPECT_EQ(600 * (line - 2), CountPixels(image, second_row, *wxWHITE));
    // Cancelled: nothing.
    alarms->Print();
    EXPECT_EQ(3, static_cast<int>(std::count_if(prompt.shown().begin(), prompt.shown().end(),
                                                  [](const ScriptedPrompt::Shown &s) { return s.kind == "print"; })));
}

// Opens one window of every kind on the data set of First() and Second():
// graph, report table, histogram, alarm list and software-alarm list.
class ChildWindows : public LogDataWindow {
protected:
    void SetUp() override {
        OpenFile(First());
        OpenFile(Second());
        ShowTheGraph();
        ScriptedDialogs dialogs;
        dialogs.report = [](ReportDialogValues &v) {
            v.series = RecordSeriesNames(*v.log);
            return true;
        };
        dialogs.histogram = [](HistogramDialogValues &) { return true; };
        DataView()->SelectPage(1);
        DataView()->DoCommand(kCmdLogReport);
        Document()->ShowHistogram("t", QDM_RECORDS);
        Document()->OpenAlarmWindow(nullptr);
        Document()->OpenSoftAlarmWindow(nullptr);
        PumpEvents();
        ASSERT_EQ(6u, Children().size());
    }
    void ShowTheGraph() {
        SetGraphSettingsRunner([](wxWindow *, GraphDialogForm &f) {
            f.Init();
            f.MoveAllToAvailable();
            f.MoveToSelected(0);
            return f.Accept();
        });
        Document()->ShowGraph();
        SetGraphSettingsRunner(nullptr);
    }
    std::vector<wxMDIChildFrame *> Children() const {
        std::vector<wxMDIChildFrame *> out;
        for (wxWindow *w : frame->GetClientWindow()->GetChildren())
            if (auto *child = wxDynamicCast(w, wxMDIChildFrame); child != nullptr && !wxPendingDelete.Member(child))
                out.push_back(child);
        return out;
    }
    template <typename View>
    wxMDIChildFrame *FrameOf() const {
        std::vector<View *> views = Views<View>();
        return views.empty() ? nullptr : wxDynamicCast(views[0]->GetFrame(), wxMDIChildFrame);
    }
    // The first control of a window that takes the focus.
    static wxWindow *Focusable(wxWindow *window) {
        for (wxWindow *child : window->GetChildren()) {
            if (child->AcceptsFocus() && child->IsShownOnScreen()) return child;
            if (wxWindow *inner = Focusable(child)) return inner;
        }
        return nullptr;
    }
    // Ctrl+W (or another key) to the active window, as its user types it.
    void CloseByKey(wxMDIChildFrame *child, int key) {
        child->Activate();
        PumpEvents();
        ASSERT_EQ(child, frame->GetActiveChild());
        wxWindow *focus = Focusable(child);
        ASSERT_NE(nullptr, focus);
        focus->SetFocus();
        PressKey(focus, key, wxMOD_CONTROL);
        PumpEvents();
    }
};

// Every log-data window and the PDF report's dialog, walked as a user meets
// them: in English none shows a Polish text of the program's own; in Polish
// (the tests run in a C locale) none shows the toolkit's English buttons.
class ChildWindowsInEnglish : public ChildWindows {
protected:
    void SetUp() override {
        ASSERT_TRUE(InstallLanguage(1, QVX_PROGRAM_FOLDER).program) << QVX_PROGRAM_FOLDER "/lang/en/logger.mo";
        ChildWindows::SetUp();
    }
    void TearDown() override {
        ChildWindows::TearDown();
        RemoveLanguage();
    }
};

// The texts of every child window (each page of the data set's window) and
// of the dialogs the data set's commands open ("Informacje", "Raport PDF",
// "Obliczenia" and "Konfiguracja wykresu"), collected by window_check and
// dialog_check. (The lists' columns share their window's width whatever the
// language, so a narrow window cuts cells in either.)
std::vector<std::string> WalkWindows(const std::vector<wxMDIChildFrame *> &children, CViewLogData *data,
                                     TextCheck window_check, TextCheck dialog_check) {
    std::vector<std::string> found;
    for (wxMDIChildFrame *child : children)
        for (std::string &line : FoundIn(child, child->GetTitle(), window_check)) found.push_back(std::move(line));
    int dialogs = 0;
    for (std::string &line : FoundInDialogs(
             [&] {
                 for (int command : {kCmdLogInfo, kCmdLogSheets, kCmdLogCalc}) data->DoCommand(command);
                 static_cast<CDocLogData *>(data->GetDocument())->ShowGraph();
             },
             dialog_check, &dialogs))
        found.push_back(std::move(line));
    EXPECT_EQ(4, dialogs);
    return found;
}

TEST_F(ChildWindowsInEnglish, NoneShowsAPolishTextOfTheProgramsOwn) {
    const std::vector<wxMDIChildFrame *> children = Children();
    ASSERT_EQ(6u, children.size());
    EXPECT_EQ(std::vector<std::string>{}, WalkWindows(children, DataView(), PolishTexts, PolishOrCutTexts));
}

TEST_F(ChildWindows, InPolishNoneShowsAnEnglishButton) {
    const std::vector<wxMDIChildFrame *> children = Children();
    ASSERT_EQ(6u, children.size());
    EXPECT_EQ(std::vector<std::string>{}, WalkWindows(children, DataView(), EnglishButtons, EnglishButtons));
}

// "Drukuj" and "Podgląd wydruku" (menu and toolbar) act where the active
// window has something to print: every child window but the data set's own.
TEST_F(ChildWindows, PrintingIsOfferedWhereThereIsSomethingToPrint) {
    auto enabled = [&](int command) {
        wxUpdateUIEvent event(MenuId(command));
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        return event.GetEnabled();
    };
    const struct {
        const char *name;
        wxMDIChildFrame *child;
        bool prints;
    } windows[] = {
        {"data set", wxDynamicCast(DataView()->GetFrame(), wxMDIChildFrame), false},
        {"graph", FrameOf<CViewLogDataGraph>(), true},
        {"report table", FrameOf<CViewLogDataReport>(), true},
        {"histogram", FrameOf<CViewLogDataHistogram>(), true},
        {"alarms", FrameOf<CViewLogDataAlarms>(), true},
        {"software alarms", FrameOf<CViewLogDataSoftAlarms>(), true},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        ASSERT_NE(nullptr, w.child);
        w.child->Activate();
        PumpEvents();
        ASSERT_EQ(w.child, frame->GetActiveChild());
        EXPECT_EQ(w.prints, enabled(57607));
        EXPECT_EQ(w.prints, enabled(57609));
    }
}

// Each kind of window closes by Ctrl+W alone; the data set's own window
// last, when nothing else is left to ask about.
TEST_F(ChildWindows, EveryKindClosesByCtrlW) {
    const std::vector<wxMDIChildFrame *> kinds = {FrameOf<CViewLogDataGraph>(), FrameOf<CViewLogDataReport>(),
                                                  FrameOf<CViewLogDataHistogram>(), FrameOf<CViewLogDataSoftAlarms>(),
                                                  FrameOf<CViewLogDataAlarms>()};
    size_t left = Children().size();
    for (wxMDIChildFrame *child : kinds) {
        ASSERT_NE(nullptr, child);
        CloseByKey(child, 'W');
        EXPECT_EQ(--left, Children().size());
        // The data set stays with its own window.
        EXPECT_NE(nullptr, GetAppLogData());
        EXPECT_FALSE(Document()->IsClosed());
    }
    ASSERT_NE(nullptr, DataView());
    CloseByKey(wxDynamicCast(DataView()->GetFrame(), wxMDIChildFrame), 'W');
    EXPECT_TRUE(Children().empty());
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_EQ(nullptr, GetAppLogData());
}

// The graph closes by Ctrl+W while its crosshair follows the mouse (the
// pointer over the plot), with the focus on the graph or on the tabs.
TEST_F(ChildWindows, TheGraphClosesByCtrlWWithItsCrosshairOn) {
    for (bool on_graph : {true, false}) {
        SCOPED_TRACE(on_graph ? "focus on the graph" : "focus on the tabs");
        if (FrameOf<CViewLogDataGraph>() == nullptr) ShowTheGraph();
        wxMDIChildFrame *child = FrameOf<CViewLogDataGraph>();
        ASSERT_NE(nullptr, child);
        child->Activate();
        PumpEvents();
        CGraphCtrl &graph = Views<CViewLogDataGraph>()[0]->Graph();
        // Laid out and drawn as on the screen: the plot has its place.
        child->SendSizeEvent();
        PumpEvents();
        wxWindow *focus = on_graph ? static_cast<wxWindow *>(&graph) : frame->GetClientWindow();
        focus->SetFocus();
        graph.Refresh();
        graph.Update();
        PumpEvents();
        GraphModel &m = graph.model();
        const GraphLayout &l = m.m_layout;
        m.OnMouseMove(false, (l.plot_left + l.plot_right) / 2, (l.plot_top + l.plot_bottom) / 2, true);
        ASSERT_TRUE(graph.HasCapture());
        const size_t left = Children().size();
        PressKey(focus, 'W', wxMOD_CONTROL);
        PumpEvents();
        EXPECT_EQ(left - 1, Children().size());
        EXPECT_EQ(nullptr, FrameOf<CViewLogDataGraph>());
    }
}

// In the whole program (the application's command numbers linked in) the
// graph window's buttons and context menu do what they say.
TEST_F(ChildWindows, TheGraphWindowsButtonsAndMenuAct) {
    CViewLogDataGraph *view = Views<CViewLogDataGraph>()[0];
    GraphModel &m = view->Graph().model();
    const bool legend = m.m_showLegend, info = m.m_showInfo;
    view->Window()->ToolBar()->OnLeftClick(GraphWindowId(CGraphViewWindow::kLegend), !legend);
    EXPECT_NE(legend, m.m_showLegend);
    wxCommandEvent item(wxEVT_MENU, GraphWindowId(kGraphCmdInfo));
    view->Graph().HandleWindowEvent(item);
    EXPECT_NE(info, m.m_showInfo);
}

// Ctrl+F4, the button on a tab and a middle click on a tab close their
// window; the data set's window still asks first while others are open.
TEST_F(ChildWindows, CtrlF4TabButtonsAndMiddleClicksClose) {
    CloseByKey(FrameOf<CViewLogDataGraph>(), WXK_F4);
    EXPECT_EQ(nullptr, FrameOf<CViewLogDataGraph>());
    wxMDIChildFrame *report = FrameOf<CViewLogDataReport>();
    ASSERT_NE(nullptr, TabCloseButton(report));
    ClickGtkButton(TabCloseButton(report));
    EXPECT_EQ(nullptr, FrameOf<CViewLogDataReport>());
    // A title set later keeps the button.
    wxMDIChildFrame *histogram = FrameOf<CViewLogDataHistogram>();
    histogram->SetTitle("Histogram 2");
    PumpEvents();
    ASSERT_NE(nullptr, TabCloseButton(histogram));
    PressMouseOnGtkWidget(TabWidget(histogram), 2);
    EXPECT_EQ(nullptr, FrameOf<CViewLogDataHistogram>());
    // The left button only selects the tab.
    PressMouseOnGtkWidget(TabWidget(FrameOf<CViewLogDataAlarms>()), 1);
    EXPECT_NE(nullptr, FrameOf<CViewLogDataAlarms>());
    // No: everything stays.
    prompt.AnswerMessage(wxID_NO);
    ClickGtkButton(TabCloseButton(wxDynamicCast(DataView()->GetFrame(), wxMDIChildFrame)));
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(3u, Children().size());
}

// A range saved from the data set and opened again is the same device's
// data, already there: nothing new, no second device, and the user is
// told; its own header shows the range's times.
TEST_F(LogDataWindow, ASavedRangeOpenedAgainAddsNothingAndSaysSo) {
    OpenFile(WriteFile("a.qdm", "100", kStart, 10, [](CLogData &log) {
        AddAlarm(log, "t", kStart, 30, "> 25,0");
        CLogDataHistogram h(1);
        h.m_header.start = kStart;
        h.m_header.stop = kStart + 540;
        std::strcpy(h.m_header.type, "x3.1");
        log.WriteHistogram("h", h);
        log.WriteText("time_start", "%u", kStart);
        log.WriteText("time_stop", "%u", kStart + 540);
    }));
    const std::vector<wxString> tabs = TabTexts();
    ScriptedDialogs dialogs;
    dialogs.range = [](RangeDialogValues &v) {
        v.preset = 1;
        v.from = kStart + 120;
        v.to = kStart + 300;
        return true;
    };
    ScriptedLogDataPromptInForce file_prompt;
    prompt.AnswerFile(wxString(client.folder / "part.qdm"));
    ASSERT_EQ(SaveResult::kSaved, Document()->ExportRange());
    {
        CLogData part;
        part.Open((client.folder / "part.qdm").c_str(), QDB_OPEN_READ, nullptr);
        EXPECT_EQ(std::to_string(kStart + 120), Text(part, "time_start"));
        EXPECT_EQ(std::to_string(kStart + 300), Text(part, "time_stop"));
    }
    const auto names = EntryNames(*GetAppLogData());
    OpenFile(client.folder / "part.qdm");
    EXPECT_EQ(names, EntryNames(*GetAppLogData()));
    EXPECT_EQ(tabs, TabTexts());
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].Contains(wxString::FromUTF8("już w zbiorze danych"))) << prompt.Messages()[0];
    EXPECT_TRUE(prompt.Messages()[0].Contains("part.qdm"));
}

// Every word of a printout inside its page, in an 8-point (or the list's
// 2.3 mm) font.
void ExpectReadableWordsOnThePage(const std::vector<PdfWord> &words) { ExpectWordsOnThePage(words, 6, 12); }

// The rows of a rendered page (points from the top) crossed by a dark
// horizontal run at least `length` points long.
std::vector<int> RulesOf(const PageImage &page, int length) {
    std::vector<int> rows;
    for (int y = 0; y < page.height(); y++) {
        int run = 0, longest = 0;
        for (int x = 0; x < page.width(); x++) {
            const Rgb c = page.At(x, y);
            run = c.r < 128 && c.g < 128 && c.b < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= length) rows.push_back(y);
    }
    return rows;
}

// The printed report: page number, the title's four lines, the rule under
// them, the headings with their underlines, then the rows, each in its own
// band of the page.
TEST_F(LogDataWindow, TheReportTablePrintsItsTitleRuleHeadingsAndRowsApart) {
    OpenFile(WriteFile("r.qdm", "100", kStart, 5, [](CLogData &log) {
        log.WriteText("description", "%s", "Pomiary\nmagazyn 2");
        log.WriteText("time_start", "%u", kStart);
        log.WriteText("time_stop", "%u", kStart + 240);
    }));
    ScriptedDialogs dialogs;
    dialogs.report = [](ReportDialogValues &v) {
        v.series = RecordSeriesNames(*v.log);
        return true;
    };
    DataView()->SelectPage(1);
    DataView()->DoCommand(kCmdLogReport);
    PumpEvents();
    ASSERT_EQ(1u, Views<CViewLogDataReport>().size());
    CViewLogDataReport *report = Views<CViewLogDataReport>()[0];
    std::unique_ptr<wxPrintout> printout(report->OnCreatePrintout());
    ASSERT_TRUE(printout);
    const std::string pdf = client.folder / "report.pdf";
    ASSERT_TRUE(PrintToPdf(*printout, pdf));
    const std::vector<PdfWord> words = PdfWords(pdf);
    ExpectReadableWordsOnThePage(words);
    auto first = [&](const std::string &text) {
        const std::vector<PdfWord> found = WordsOf(words, text);
        EXPECT_FALSE(found.empty()) << text;
        return found.empty() ? PdfWord{} : found[0];
    };
    const PdfWord number = first("1/1"), source = first("\xc5\xb9r\xc3\xb3" "d\xc5\x82o:"), name = first("Nazwa:");
    const PdfWord description = first("Opis:"), more = first("magazyn"), data = first("Dane:");
    const PdfWord heading = first("Czas"), row = first("20,4");
    EXPECT_GT(number.x_min, source.x_max);
    EXPECT_NEAR(number.y_min, source.y_min, 1);
    // Title lines one under another, apart.
    const PdfWord lines[] = {source, name, description, more, data};
    for (size_t i = 1; i < std::size(lines); i++) EXPECT_GE(lines[i].y_min, lines[i - 1].y_max) << i;
    EXPECT_GT(heading.y_min, data.y_max);
    EXPECT_GT(row.y_min, heading.y_max);
    // The rule (across the page) between the title and the headings; the
    // headings' underline between them and the first row.
    PageImage page;
    ASSERT_TRUE(page.Load(pdf, 1, client.folder / "report"));
    const std::vector<int> rules = RulesOf(page, 400);
    ASSERT_FALSE(rules.empty());
    for (int y : rules) {
        EXPECT_GT(y, data.y_max);
        EXPECT_LT(y, heading.y_min);
    }
    const std::vector<int> underlines = RulesOf(page, 60);
    int under_headings = 0;
    for (int y : underlines) {
        EXPECT_FALSE(y > heading.y_min && y < heading.y_max) << y;
        if (y > heading.y_max && y < row.y_min) under_headings++;
    }
    EXPECT_GT(under_headings, 0);
}

// The alarm list on paper: every column on the first page, readable, and
// the preview of the same page is not blank.
TEST_F(LogDataWindow, TheAlarmListPrintsAllItsColumnsOnThePageAndInThePreview) {
    OpenFile(First());
    Document()->OpenAlarmWindow(nullptr);
    PumpEvents();
    CViewLogDataAlarms *alarms = Views<CViewLogDataAlarms>()[0];
    // A window as wide as the screen.
    alarms->GetFrame()->SetSize(1600, 700);
    alarms->RecalcLayout();
    std::unique_ptr<wxPrintout> printout(alarms->OnCreatePrintout());
    ASSERT_TRUE(printout);
    const std::string pdf = client.folder / "alarms.pdf";
    int pages = 0;
    ASSERT_TRUE(PrintToPdf(*printout, pdf, wxPORTRAIT, &pages));
    EXPECT_EQ(1, pages);
    const std::vector<PdfWord> words = PdfWords(pdf);
    ExpectReadableWordsOnThePage(words);
    for (const char *title : {"Typ", "Opis", "trwania", "wyst\xc4\x85pienia", "25,0"})
        EXPECT_EQ(1u, WordsOf(words, title).size()) << title;
    // The data set's title, a line each, above the column titles.
    const std::vector<PdfWord> source = WordsOf(words, "\xc5\xb9r\xc3\xb3" "d\xc5\x82o:");
    const std::vector<PdfWord> name = WordsOf(words, "Nazwa:");
    const std::vector<PdfWord> type = WordsOf(words, "Typ");
    ASSERT_EQ(1u, source.size());
    ASSERT_EQ(1u, name.size());
    ASSERT_EQ(1u, type.size());
    EXPECT_LE(source[0].y_max, name[0].y_min);
    EXPECT_LT(name[0].y_max, type[0].y_min);
    wxImage preview = RenderPreview(alarms->OnCreatePrintout(), alarms->OnCreatePrintout(), frame);
    ASSERT_TRUE(preview.IsOk());
    EXPECT_LT(CountPixels(preview, wxRect(preview.GetSize()), *wxWHITE), preview.GetWidth() * preview.GetHeight() - 300);
}

}  // namespace

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>

#include "qvxcwin/app/SingleInstance.h"
#include "qvxcwin/testing/ChildProcess.h"

namespace {

// This process serves hand-overs as the running program does; the program
// itself is started a second time with a file.
TEST_F(LogDataWindow, TheProgramsSecondStartHandsItsFileOver) {
    const std::string file = First();
    const std::string home = client.folder / "home";
    const std::string run = client.folder / "run";
    mkdir(home.c_str(), 0700);
    mkdir(run.c_str(), 0700);
    InstanceGuard guard(run, InstanceObjectName(CurrentUserName()));
    ASSERT_EQ(0, guard.Acquire());
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> received;
    ASSERT_EQ(0, guard.Listen([&](const std::string &path) {
        std::lock_guard<std::mutex> hold(lock);
        received.push_back(path);
        arrived.notify_all();
    }));
    ChildProcess second;
    ASSERT_TRUE(second.Start(QVX_LOGGER, {file},
                             {{"HOME", home}, {"XDG_RUNTIME_DIR", run}, {"XDG_CONFIG_HOME", ""}, {"NO_AT_BRIDGE", "1"}}));
    EXPECT_EQ(0, second.Wait(90000));
    std::vector<std::string> paths;
    {
        // The file reaches the receiver just after the second start had its
        // answer.
        std::unique_lock<std::mutex> hold(lock);
        arrived.wait_for(hold, std::chrono::seconds(30), [&] { return !received.empty(); });
        paths = received;
    }
    ASSERT_EQ(std::vector<std::string>{file}, paths);
    guard.Release();
    // What the running program does with it.
    OpenFile(paths[0]);
    ASSERT_NE(nullptr, DataView());
    EXPECT_EQ(1, DataView()->List(1)->GetItemCount());
}

}  // namespace

// A read-out never saved exists nowhere else: whatever closes its document
// asks first (save, discard, cancel); data from files and the other windows
// on the data set close without a word.
class UnsavedReadOut : public LogDataWindow {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, OpenFile(First()));
        ASSERT_FALSE(Document()->IsModified());
        ASSERT_NE(nullptr, OpenReadOut("300", kStart, 4));
        ASSERT_TRUE(Document()->IsModified());
        question = wxString::Format(LoadString(61442), DataView()->Frame()->GetTitle());
    }
    // One question was asked, the last message; the document stays.
    void ExpectKept() {
        ASSERT_FALSE(prompt.Messages().empty());
        EXPECT_EQ(question, prompt.Messages().back());
        ASSERT_NE(nullptr, Document());
        EXPECT_TRUE(Document()->IsModified());
        EXPECT_NE(nullptr, DataView());
        ASSERT_NE(nullptr, GetAppLogData());
        EXPECT_EQ(4u, Records(*GetAppLogData(), "2/t").size());
    }
    wxString question;
};

TEST_F(UnsavedReadOut, ClosingTheWindowOrTheProgramAsks) {
    // Another window on the data set closes alone.
    Document()->OpenAlarmWindow(nullptr);
    PumpEvents();
    ASSERT_EQ(1u, Views<CViewLogDataAlarms>().size());
    EXPECT_TRUE(Views<CViewLogDataAlarms>()[0]->Frame()->Close(false));
    PumpEvents();
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_TRUE(Document()->IsModified());

    // The data-set window: "Anuluj" keeps it.
    prompt.AnswerMessage(wxID_CANCEL);
    EXPECT_FALSE(DataView()->Frame()->Close(false));
    PumpEvents();
    ExpectKept();
    // The program: "Anuluj" keeps it running, the window and the data.
    prompt.AnswerMessage(wxID_CANCEL);
    EXPECT_FALSE(frame->Close(false));
    PumpEvents();
    ExpectKept();
    // "Nie" lets the data go with the program.
    prompt.AnswerMessage(wxID_NO);
    EXPECT_TRUE(frame->Close(false));
    PumpEvents();
    frame = nullptr;
    EXPECT_EQ(nullptr, Document());
    EXPECT_EQ(nullptr, GetAppLogData());
}

TEST_F(UnsavedReadOut, ReplacedOrClosedWithTheOthersItAsksAndSaves) {
    // A read-out that replaces it (the emergency read-out): "Anuluj" keeps
    // it and stops the new one.
    prompt.AnswerMessage(wxID_CANCEL);
    EXPECT_FALSE(opener.CloseDocuments());
    ExpectKept();
    // Every document closed ("Konfiguracja urządzeń" applied): "Tak" saves
    // it through "Zapis danych" first, then it closes.
    ScriptedDialogs dialogs;
    dialogs.range = [](RangeDialogValues &v) {
        v.preset = 0;
        return true;
    };
    ScriptedLogDataPromptInForce protection;
    const std::string saved = client.folder / "saved.qdm";
    prompt.AnswerMessage(wxID_YES);
    prompt.AnswerFile(wxString(saved));
    EXPECT_TRUE(manager->CloseDocuments(false));
    PumpEvents();
    EXPECT_EQ(nullptr, Document());
    ASSERT_NE(nullptr, OpenFile(saved));
    EXPECT_FALSE(Document()->IsModified());
    EXPECT_EQ(4u, Records(*Document()->GetLogData(), "2/t").size());
}

