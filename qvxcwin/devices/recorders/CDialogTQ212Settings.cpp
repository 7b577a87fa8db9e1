/*
 * Builds the TQ-212 settings window and keeps it in step with its Tq212MissionForm. The text
 * fields and check boxes are tied to form fields through the binder, while the start and stop
 * moments are moved by hand between the form and the timing box. A mode change goes from window to
 * form, through the form's rules, back to the window and then to the enabled states. Commit
 * collects the two moments and lets the form apply everything.
 */
#include "qvxcwin/devices/recorders/CDialogTQ212Settings.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/Translation.h"

namespace {

using F = Tq212MissionForm;

// The TQ-212 names its two groups its own way.
constexpr MissionTimingIds tq212_ids() {
    MissionTimingIds ids = NamedMissionTimingIds<CDialogTQ212Settings, F>({2552, 2553, 2554}, {2555, 2556, 2557});
    ids.start_caption = k_string_tq212_start_group;
    ids.stop_caption = k_string_tq212_stop_group;
    return ids;
}
constexpr MissionTimingIds k_ids = tq212_ids();

// The returned sizer belongs to the sizer it is added to. Controls placed in it take its static
// box as their parent, which is why the constructor keeps switching box.
wxStaticBoxSizer *group(wxWindow *parent, const wxString &caption, bool bold) {
    auto *box = new wxStaticBoxSizer(wxVERTICAL, parent, caption);
    if (bold) {
        CWndAttr attr;
        attr.AttachTo(box->GetStaticBox());
        attr.SetBold(true);
    }
    return box;
}

}  // namespace

CDialogTQ212Settings::CDialogTQ212Settings(wxWindow *parent, Tq212MissionForm &form,
                                           std::function<int64_t()> device_clock)
    : CFormDialog(parent, form.Caption(), form), m_form(form), m_deviceClock(std::move(device_clock)) {
    FormBinder &binder = this->binder();
    auto *column = new wxBoxSizer(wxVERTICAL);

    auto *description = group(this, Tr("Opis misji"), true);
    wxWindow *box = description->GetStaticBox();
    auto *edit = new wxTextCtrl(box, F::kDescription, "", wxDefaultPosition, wxSize(420, 50), wxTE_MULTILINE);
    edit->SetName(Tr("Opis misji"));
    binder.BindText(F::kDescription, edit);
    edit->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent &) {
        // A multi-line edit has no length limit of its own.
        const int limit = m_form.m_descriptionMax;
        // With a limit of 20, a pasted text of 23 characters keeps its first 20; a limit of 0 or
        // less means no limit. ChangeValue is used because, unlike SetValue, it sends no
        // wxEVT_TEXT and so does not run this handler again.
        if (limit > 0 && static_cast<int>(edit->GetValue().length()) > limit) {
            edit->ChangeValue(edit->GetValue().Left(static_cast<size_t>(limit)));
            edit->SetInsertionPointEnd();
        }
        // The form must have the new text before ShowState, which shows what DescriptionLeft makes
        // of it.
        m_form.SetText(F::kDescription, edit->GetValue());
        ShowState();
    });
    description->Add(edit, 0, wxEXPAND | wxALL, 2);
    description->Add(new wxStaticText(box, F::kDescriptionLeft, ""), 0, wxALL, 2);
    column->Add(description, 0, wxEXPAND | wxALL, 5);

    auto *logging = group(this, Tr("Rejestracja danych"), false);
    box = logging->GetStaticBox();
    // The field number is also the control number, which lets FindWindow find the control later.
    // box is captured by reference, so the same lambda puts kLatched into the alarm group once box
    // points there.
    auto check = [&](int field, const char *label) {
        auto *c = new wxCheckBox(box, field, Tr(label));
        binder.BindCheck(field, c);
        return c;
    };
    // Starting by key takes part in the form's mode rules, so a click runs the same round as a
    // timing mode button.
    check(F::kStartByKey, N_("Start misji po naciśnięciu klawisza"))->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
        ModeChanged();
    });
    logging->Add(FindWindow(F::kStartByKey), 0, wxALL, 2);
    logging->Add(check(F::kOverwrite, N_("Nadpisywanie najstarszych danych po zapełnieniu pamięci")), 0, wxALL, 2);
    auto *interval_row = new wxBoxSizer(wxHORIZONTAL);
    interval_row->Add(new wxStaticText(box, wxID_ANY, Tr("Interwał rejestracji:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    auto *interval = new wxTextCtrl(box, F::kInterval, "");
    interval->SetName(Tr("Interwał rejestracji:"));
    binder.BindText(F::kInterval, interval);
    interval_row->Add(interval, 0, wxALL, 2);
    interval_row->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    logging->Add(interval_row, 0, wxALL, 2);
    m_timing = std::make_unique<MissionTimingBox>(box, binder, m_form, F::k_timing, k_ids);
    m_timing->OnModeClick([this] { ModeChanged(); });
    auto *timing = new wxBoxSizer(wxHORIZONTAL);
    timing->Add(m_timing->Start(), 1, wxEXPAND | wxALL, 2);
    timing->Add(m_timing->Stop(), 1, wxEXPAND | wxALL, 2);
    logging->Add(timing, 0, wxEXPAND);
    column->Add(logging, 0, wxEXPAND | wxALL, 5);

    auto *alarms = group(this, Tr("Alarmy"), false);
    box = alarms->GetStaticBox();
    auto thresholds = [&](const char *caption, int min, int max, const char *unit) {
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(box, wxID_ANY, Tr(caption)), 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        for (const auto &[field, label] : {std::pair{min, "Min:"}, std::pair{max, "Max:"}}) {
            row->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
            auto *e = new wxTextCtrl(box, field, "", wxDefaultPosition, wxSize(70, -1));
            // "Min:" and "Max:" stand in both rows, so the name joins the row's caption to them,
            // as in "Progi alarmu temperatury: Min:".
            e->SetName(Tr(caption) + " " + label);
            binder.BindText(field, e);
            row->Add(e, 0, wxALL, 2);
            row->Add(new wxStaticText(box, wxID_ANY, Tr(unit)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        }
        alarms->Add(row, 0, wxEXPAND);
    };
    thresholds(N_("Progi alarmu temperatury:"), F::kTempMin, F::kTempMax, "°C");
    thresholds(N_("Progi alarmu wilgotności:"), F::kHumMin, F::kHumMax, "%");
    alarms->Add(check(F::kLatched, N_("Flagi alarmów są zatrzaskiwane do momentu skasowania pamięci")), 0, wxALL, 2);
    column->Add(alarms, 0, wxEXPAND | wxALL, 5);

    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);

    // The form's fields must be filled before ToWindow copies them. The moments follow separately
    // because the pickers are not bound here, and ShowState comes last, when the controls and
    // m_timing exist.
    m_form.ToFields();
    binder.ToWindow();
    m_timing->SetMoment(false, m_form.m_startTime);
    m_timing->SetMoment(true, m_form.m_stopTime);
    FindWindow(F::kHumMin)->Enable(m_form.m_humidityPresent);
    FindWindow(F::kHumMax)->Enable(m_form.m_humidityPresent);
    FindWindow(F::kLatched)->Enable(m_form.m_latchEnabled);
    SetInitialField(F::kDescription);
    ShowState();
}

void CDialogTQ212Settings::ModeChanged() {
    // Reading the window first lets the rules see the newly chosen mode and keeps ToWindow from
    // replacing typed text with older values.
    binder().FromWindow();
    m_form.OnModeChanged();
    binder().ToWindow();
    ShowState();
}

void CDialogTQ212Settings::ShowState() {
    m_timing->ShowEnables(this);
    // Must follow ShowEnables: this step only switches controls off, and ShowEnables could switch
    // them on again.
    if (!m_form.m_stopModesEnabled) {
        for (int id : {k_ids.stop_modes[0], k_ids.stop_modes[1], k_ids.stop_modes[2], static_cast<int>(F::kDuration),
                       static_cast<int>(kStopDate), static_cast<int>(kStopTime)})
            FindWindow(id)->Enable(false);
    }
    auto *left = static_cast<wxStaticText *>(FindWindow(F::kDescriptionLeft));
    left->SetLabel(m_form.DescriptionLeft());
    left->Enable(m_form.DescriptionLeftEnabled());
}

std::optional<FormError> CDialogTQ212Settings::Commit() {
    // The binder does not carry the moments, so they are read here, before Apply uses them. The
    // recorder's clock is asked now and not when the window opened, since time passes while the
    // user edits.
    m_form.m_startTime = m_timing->GetMoment(false);
    m_form.m_stopTime = m_timing->GetMoment(true);
    return m_form.Apply(m_deviceClock());
}
