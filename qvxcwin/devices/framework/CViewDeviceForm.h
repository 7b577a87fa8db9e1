// The device windows that are forms (status and information windows of
// group boxes, labels and value displays): one window that builds its
// controls from a layout table and, at every refresh, shows the cells a
// plain function of the model works out from the device's status. The
// model gives the table and the function; no window code of its own.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include <wx/colour.h>

#include "qvxcwin/devices/framework/CViewDeviceData.h"

class CDeviceGeneric;
class CStaticTextDisplay;
class wxStaticBox;
class wxStaticText;

// What one control of a form shows.
struct FormCell {
    int id;
    wxString text{};
    bool enabled = true;
    bool alarm = false;
    wxColour colour{};  // the text's colour; not ok: the control's own
    wxString tooltip{};  // empty: the one it has
    int bold = -1;       // a label's or group's weight: 1 bold, 0 normal, -1 as it is
    bool keep_text = false;  // the control keeps the text it shows
    int shown = -1;          // 1 shown, 0 hidden, -1 as it is
};

// The cell whose text is the window's alert text (red on the state line).
constexpr int k_form_alert = -2;
// The cell whose text is the window's note (on the state line in place of
// "Komunikacja: Ok").
constexpr int k_form_note = -3;
// The cell whose text the window shows in a message box, once while it is
// open, after the refresh (the device no longer locked).
constexpr int k_form_message = -4;

// One item of a form's layout, in order: a group box starts a grid of its
// own columns that the next items fill row by row, a plain grid likewise
// without a box; a label or display before any group goes into a grid of
// the window's own.
struct FormItem {
    // kColumn: the groups that follow stand in a new column to the right.
    // kPage: a page of a notebook (the one before it, or a new one) whose
    // grid of its columns the next items fill; a group, grid or column
    // ends the notebook.
    enum Kind : uint8_t { kGroup, kLabel, kDisplay, kSpace, kColumn, kGrid, kButton, kPage };
    Kind kind;
    int id = wxID_ANY;
    const char *text = "";  // UTF-8 caption of a group, label or button
    unsigned text_id = 0;   // or a string-table caption
    int columns = 2;        // a group's or plain grid's columns
    bool bold = false;      // groups are always bold
    int width = 0;          // a display's least width in characters (0: 12)
    int align = -1;         // a display's text: -1 left, 1 centre, 2 right
    int lines = 1;          // a display's least height in lines of text
    unsigned tooltip = 0, alarm_tooltip = 0;
    // A display's alarm look: its text in this colour (0xRRGGBB) on the
    // button face; -1: white on red.
    int32_t alarm_rgb = -1;
    bool beside = false;  // a group: to the right of the group before it
};

// The cells of a device's status; the device lock is held.
using FormCells = std::vector<FormCell> (*)(CDeviceGeneric &device, bool communicating);
// A button of the form pressed (the device not locked); answers whether
// the button stays enabled until the next refresh.
using FormClick = bool (*)(CDeviceGeneric &device, int id);

struct FormWindow {
    std::span<const FormItem> layout;
    FormCells cells = nullptr;
    unsigned caption = 0;  // the frame's caption, "%s" the device's name; 0: the name
    // Shown once in the window's life when the device's version is
    // incompatible (0: none), after the refresh, outside the device lock.
    unsigned incompatible_message = 0;
    // The displays' alarm colours: this text colour (0xRRGGBB) on the
    // button face; -1: the display's own.
    long alarm_text = -1;
    FormClick click = nullptr;
};

class CViewDeviceForm : public CViewDeviceData {
public:
    explicit CViewDeviceForm(const FormWindow &window) : m_window(window) {}

    // Under the device lock: the cells of the status into the controls;
    // false, so that the framework writes the state line.
    bool ShowDeviceData(bool communicating) override;
    // The refresh, then the incompatible version's message when it is due.
    void OnUpdate(wxView *sender, wxObject *hint) override;
    // The cells given, into the controls (tests and the refresh).
    void ShowCells(const std::vector<FormCell> &cells);

    wxWindow *Control(int id) const;

protected:
    void OnInitialUpdate() override;
    // A form taller or wider than its frame scrolls.
    wxPanel *CreateForm(wxWindow *parent) override;

private:
    void Build();

    void ShowMessageOnce(const wxString &text);

    const FormWindow &m_window;
    std::map<int, wxWindow *> m_controls;
    bool m_versionDue = false;
    bool m_versionTold = false;
    std::vector<wxString> m_shownMessages;
};

// The factory of a model's form window, for the document templates.
template <const FormWindow &Window>
wxView *MakeFormView() {
    return new CViewDeviceForm(Window);
}
