/*
 * Reads the file's properties and the anomaly counts once, while the dialog is being built, and
 * lays them out as rows of a caption and a value. A single table drives the layout and gives both
 * controls of a row their ids. Value finds a field again by such an id and returns its label, so
 * the controls themselves hold the data.
 */
#include "qvxcwin/logview/CDialogLogDataInfo.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"

CDialogLogDataInfo::CDialogLogDataInfo(wxWindow *parent, CLogData &log, const LogDataOptions &options)
    : wxDialog(parent, wxID_ANY, Tr("Informacje o pliku rejestracji danych")) {
    const LogDataFileInfo info = ReadLogDataFileInfo(log, options);
    // What the windows show as they are but a user should know of; a
    // failure to read shows its message and leaves the counts out.
    LogDataAnomalies anomalies;
    // A failed count leaves this false, and both count rows then show a question mark, which keeps
    // "could not be read" apart from a true zero.
    const bool counted = GuardLogData([&] { anomalies = CountLogDataAnomalies(log); });
    // The cast makes the argument fit %llu also where uint64_t is a plain unsigned long.
    auto count = [counted](uint64_t n) { return counted ? wxString::Format("%llu", static_cast<unsigned long long>(n)) : wxString("?"); };
    const struct {
        int caption_id;
        const char *caption;
        int value_id;
        wxString value;
    } rows[] = {
        {1797, N_("Nazwa pliku:"), 1795, NameText(info.name)},
        {1798, N_("Wielkość pliku:"), 1796, FromCp1250(info.size)},
        {1801, N_("Typ/wersja pliku:"), 1802, FromCp1250(info.type)},
        {1803, N_("Czas utworzenia:"), 1804, FromCp1250(info.created)},
        {1805, N_("Czas modyfikacji:"), 1806, FromCp1250(info.modified)},
        {1799, N_("Weryfikacja treści:"), 1831, FromCp1250(info.check)},
        {1800, N_("Szyfrowanie:"), 1832, FromCp1250(info.cipher)},
        {1807, N_("Wielkość bloku:"), 1808, FromCp1250(info.block)},
        {1809, N_("Wolne miejsce:"), 1810, FromCp1250(info.free)},
        {kOutOfOrderCaption, N_("Rekordy nie w kolejności czasu:"), kOutOfOrder, count(anomalies.out_of_order)},
        {kOutOfRangeCaption, N_("Wartości poza zakresem kanału:"), kOutOfRange, count(anomalies.out_of_range)},
    };
    auto *grid = new wxFlexGridSizer(2, 6, 12);
    for (const auto &row : rows) {
        auto *caption = new wxStaticText(this, row.caption_id, Tr(row.caption));
        CWndAttr bold;
        bold.AttachTo(caption);
        bold.SetBold(true);
        grid->Add(caption, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(this, row.value_id, row.value), 0, wxALIGN_CENTER_VERTICAL);
    }
    auto *column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, 12);
    column->Add(new wxButton(this, wxID_OK, Tr("Zamknij")), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(column);
    // There is no Cancel button, so the Escape key is tied to the one button present.
    SetEscapeId(wxID_OK);
}

wxString CDialogLogDataInfo::Value(int id) const {
    // An id that is not found, or that belongs to another kind of control, gives an empty string.
    auto *text = dynamic_cast<wxStaticText *>(FindWindow(id));
    return text != nullptr ? text->GetLabel() : wxString();
}
