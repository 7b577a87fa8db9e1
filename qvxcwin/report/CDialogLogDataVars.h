// "Wybór zmiennych z bazy danych": the series chooser's window over
// SeriesChooserModel.
#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "qvxcwin/report/SeriesChooser.h"

class CLogData;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

class CDialogLogDataVars : public wxDialog {
public:
    enum { kAvailable = 3666, kChosen = 3667, kFilter = 2887, kAdd = 3662, kRemove = 3663, kUp = 3664, kDown = 3665 };

    // choices: in, the current choice; out on OK, the new one.
    CDialogLogDataVars(wxWindow *parent, CLogData &log, std::vector<SeriesChoice> *choices);
    ~CDialogLogDataVars() override;

    SeriesChooserModel &model() { return *m_model; }
    // What the OK button does: stays open with a message when nothing is
    // chosen.
    void OnOK(wxCommandEvent &event);

private:
    void Refill();
    void ReadSelection();
    void UpdateMoveButtons();
    void EnsureVisible(std::optional<size_t> row);

    std::vector<SeriesChoice> *m_choices;
    std::unique_ptr<SeriesChooserModel> m_model;
    wxListCtrl *m_available = nullptr;
    wxListCtrl *m_chosen = nullptr;
    wxTextCtrl *m_filter = nullptr;
};
