// A report control in a frame whose panel records the notifications, and
// helpers that send it mouse and key events as the toolkit would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>

#include "qvxcwin/controls/CReportCtrl.h"
#include "qvxcwin/controls/CReportCtrlEvent.h"
#include "qvxcwin/testing/WindowTest.h"

// Records what the control sends to its parent and plays the user's part. Each input helper
// delivers its event at once and then pumps the queue, so follow-up events are done when it
// returns.
class ReportFrame : public wxFrame {
public:
    explicit ReportFrame(uint32_t style, const wxSize& size = wxSize(400, 200))
        : wxFrame(nullptr, wxID_ANY, "report", wxPoint(40, 40), wxSize(size.x + 100, size.y + 100)) {
        panel = new wxPanel(this);
        report = new CReportCtrl;
        // A constructor cannot return the outcome, so it is kept for the test to check.
        created = report->Create(panel, 1700, style, wxPoint(0, 0), size);
        panel->Bind(qvxEVT_REPORT_NOTIFY, [this](CReportCtrlEvent& e) {
            events.push_back(e.GetCode());
            // Only events with a notify record add to items and data. Those two run in step with
            // each other, but their indices do not match those of events.
            if (ReportNotifyRecord* r = e.GetNotifyRecord()) {
                items.push_back(r->item);
                data.push_back(r->data);
                EXPECT_EQ(r->window, report);
                EXPECT_EQ(r->id, 1700);
            }
            if (ReportDispInfoRecord* d = e.GetDispInfoRecord()) {
                // Supplies the text of items that ask for it: item 3 becomes "row 3".
                d->info.text = wxString::Format("row %d", d->info.item);
            }
            // An event whose code equals veto is answered with 1. If answer is set, its result
            // replaces this one.
            long result = e.GetCode() == veto ? 1 : 0;
            if (answer) result = answer(e);
            e.SetResult(result);
        });
        // Shown only after the handler is bound, so notifications from the first layout and paint
        // are recorded too.
        Show();
        PumpEvents();
    }
    void AddColumns(std::initializer_list<const char*> captions, int width = 120) {
        // Numbering starts from 0 on each call, so pass all captions together; a second call would
        // define the same columns again.
        int i = 0;
        for (const char* caption : captions) {
            ReportColumnInfo c;
            c.format = HDF_STRING;
            c.width = width;
            c.caption = wxString(caption);
            report->DefineColumn(i, &c);
            report->ActivateColumn(i, i);
            ++i;
        }
    }
    int Count(int code) const { return static_cast<int>(std::count(events.begin(), events.end(), code)); }

    // The middle of a row on the page, x pixels into the rows.
    wxPoint RowPoint(int row, int x = 20) const {
        // With top index 2 and a row height of 18, row 5 begins 3 * 18 = 54 pixels below the top
        // of the rows area, and its middle is 9 further down. A row before the top index gives a
        // point above the area.
        const int top = report->GetRowsArea().y + (row - report->GetTopIndex()) * report->GetRowHeight();
        return {x, top + report->GetRowHeight() / 2};
    }
    void Mouse(wxEventType type, const wxPoint& at, bool shift = false, bool control = false) {
        wxMouseEvent e(type);
        e.SetPosition(at);
        e.SetShiftDown(shift);
        e.SetControlDown(control);
        e.SetEventObject(report);
        report->GetEventHandler()->ProcessEvent(e);
        PumpEvents();
    }
    void Click(int row, bool shift = false, bool control = false) {
        Mouse(wxEVT_LEFT_DOWN, RowPoint(row), shift, control);
        Mouse(wxEVT_LEFT_UP, RowPoint(row), shift, control);
    }
    void Wheel(int rotation) {
        wxMouseEvent e(wxEVT_MOUSEWHEEL);
        e.SetPosition(RowPoint(0));
        e.m_wheelRotation = rotation;
        // One notch is 120, so a rotation of 120 stands for three lines and -120 for three the
        // other way.
        e.m_wheelDelta = 120;
        e.m_linesPerAction = 3;
        e.SetEventObject(report);
        report->GetEventHandler()->ProcessEvent(e);
        PumpEvents();
    }
    // A key down and, unless the control keeps it, the character it makes.
    void Key(wxWindow* to, int code, bool shift = false, bool control = false) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        // Codes from WXK_START on are keys such as arrows, which make no character.
        down.m_uniChar = code < WXK_START ? code : WXK_NONE;
        down.SetShiftDown(shift);
        down.SetControlDown(control);
        down.SetEventObject(to);
        // An event counts as kept only when a handler took it and did not skip it. A kept key down
        // must not be followed by a character, as with real input.
        const bool skipped = !to->GetEventHandler()->ProcessEvent(down) || down.GetSkipped();
        if (skipped && code < WXK_START) {
            // Copied from the key down so that the code and modifiers carry over; only the type
            // changes.
            wxKeyEvent character(down);
            character.SetEventType(wxEVT_CHAR);
            to->GetEventHandler()->ProcessEvent(character);
        }
        PumpEvents();
    }
    void Key(int code, bool shift = false, bool control = false) { Key(report, code, shift, control); }
    // The control as it paints.
    wxImage Render() {
        return RenderImage(report->GetClientSize(), [this](wxDC& dc) { report->Draw(dc); });
    }

    // Owned by its parent window, the frame, and not deleted here.
    wxPanel* panel;
    CReportCtrl* report;
    bool created = false;
    std::vector<int> events;
    std::vector<int> items;
    std::vector<uintptr_t> data;
    int veto = 0;
    std::function<long(CReportCtrlEvent&)> answer;
};

class ReportWindow : public ::testing::Test {
protected:
    void TearDown() override {
        // Null when a test never called Make.
        if (frame) frame->Destroy();
        PumpEvents();
    }
    ReportFrame* Make(uint32_t style, const wxSize& size = wxSize(400, 200)) {
        // Call this once per test, because TearDown destroys only the frame made last.
        frame = new ReportFrame(style, size);
        return frame;
    }
    ReportFrame* frame = nullptr;
};
