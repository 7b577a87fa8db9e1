// The alarm windows of the log-data document: the data set's full title in
// an information box, one list row per episode of the alarm series (or,
// in the twin, of the software-alarm series), the rows of a preselected
// series selected, the counts in the status line, and printing of the
// list. The window shows the data set as it was when it opened.
#pragma once

#include <optional>
#include <string>

#include <wx/docview.h>

#include "qvxcwin/controls/PrintableView.h"

class wxPanel;
class wxStaticBox;
class wxStaticBitmap;
class wxTextCtrl;
class CChildFrame;
class CListCtrlPrint;

class CViewLogDataAlarms : public wxView, public PrintableView {
public:
    CViewLogDataAlarms() : CViewLogDataAlarms(false) {}

    bool OnCreate(wxDocument *doc, long flags) override;
    void OnDraw(wxDC *) override {}
    // What "Drukuj" prints, for the preview.
    wxPrintout *OnCreatePrintout() override;
    bool CanPrint() const override { return m_list != nullptr; }
    // The window is filled once, when it opens.
    void OnUpdate(wxView *, wxObject *) override {}
    // Closes alone: the data set stays.
    bool OnClose(bool) override { return true; }

    void RecalcLayout();
    void UpdateStatusText();
    // "Drukuj": the list with the information text as the page header.
    void Print();

    bool IsSoft() const { return m_soft; }
    wxTextCtrl *InfoField() const { return m_info; }
    CListCtrlPrint *List() const { return m_list; }
    wxStaticBox *InfoBox() const { return m_box; }
    CChildFrame *Frame() const { return m_frame; }

protected:
    explicit CViewLogDataAlarms(bool soft);

private:
    void Fill();

    bool m_soft;
    std::optional<std::string> m_selectedSeries;
    CChildFrame *m_frame = nullptr;
    wxPanel *m_panel = nullptr;
    wxStaticBox *m_box = nullptr;
    wxStaticBitmap *m_icon = nullptr;
    wxTextCtrl *m_info = nullptr;
    CListCtrlPrint *m_list = nullptr;
    bool m_initialised = false;
};

// The twin for the software alarms (entries of type 5).
class CViewLogDataSoftAlarms : public CViewLogDataAlarms {
public:
    CViewLogDataSoftAlarms() : CViewLogDataAlarms(true) {}
};
