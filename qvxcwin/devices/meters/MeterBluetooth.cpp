/*
 * Edits two settings blocks of a meter: its Bluetooth setup and what its ten display screens show.
 * A command reads the block into a struct, passes its bytes to a dialog and sends them back once
 * the dialog is accepted; a failed read or a cancel sends nothing. The forms translate between
 * bytes and control values through field tables and refuse bad input, while the dialogs build the
 * windows and bind them to a form. Model differences sit in constant tables that the forms hold by
 * reference, so a table must outlive its form.
 */
#include "qvxcwin/devices/meters/MeterBluetooth.h"

#include <cstring>
#include <functional>
#include <map>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/records/tq246_records.h"
#include "common/records/tq251v2_records.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"

// The forms reach into these records by byte offset, so a changed struct layout has to stop the
// build. One form class reads the address for both models.
static_assert(sizeof(tq246_bluetooth_t) == 28 && sizeof(tq251v2_bluetooth_t) == 24);
static_assert(offsetof(tq246_bluetooth_t, address) == MeterBluetoothForm::k_address_at &&
              offsetof(tq251v2_bluetooth_t, address) == MeterBluetoothForm::k_address_at);
static_assert(sizeof(tq246_display_t) == MeterDisplayForm::k_record_size);

namespace {

using Form = MeterBluetoothForm;

// Both records: the switch, the state after power-off, the PIN at 4 and
// the printer PIN at 20, each in 32 bits.
constexpr size_t k_pin_at = 4, k_printer_pin_at = 20;

// The cast is unchecked. It holds because MeterBluetoothForm alone installs the predicates and
// checks below; another kind of form must not use them.
const MeterBluetoothForm &bluetooth_of(const FormModel &form) { return static_cast<const MeterBluetoothForm &>(form); }
template <int Field>
bool editable(const FormModel &form) {
    return bluetooth_of(form).Editable(Field);
}

// PINs are stored as numbers, so leading zeros are not kept: "0042" goes into the record as 42.
// The state after power-off has no predicate because it can be changed over either connection. The
// address is not in the table; Show() fills it in.
constexpr RecordField k_bluetooth_fields[] = {
    {.field = Form::k_module_on, .offset = 0, .kind = RecordField::kCheck, .enabled = editable<Form::k_module_on>},
    {.field = Form::k_active, .offset = 1, .kind = RecordField::kCheck},
    {.field = Form::k_pin, .offset = k_pin_at, .width = RecordWidth::kU32, .min = 1, .max = 9999,
     .enabled = editable<Form::k_pin>},
    {.field = Form::k_printer_pin, .offset = k_printer_pin_at, .width = RecordWidth::kU32, .min = 0, .max = 9999,
     .enabled = editable<Form::k_printer_pin>},
};

FormError refusal(const char *text, int field) { return MakeFormError(Tr(text), field, wxICON_EXCLAMATION); }

// A PIN is read strictly: a text that is no whole number is refused like
// one out of range.
FormModel::Check pin_check(int field, int64_t min, int64_t max, const char *message) {
    // Captures by value, since the form keeps the check after the constructor's arguments are
    // gone. The message is a bare pointer and must live as long, as a literal does.
    return [=](const FormModel &form) -> std::optional<FormError> {
        // A field the user cannot change must not block OK. An unused printer PIN is shown empty
        // and would otherwise fail the parse with no way to correct it.
        if (!bluetooth_of(form).Editable(field)) return std::nullopt;
        const std::optional<int64_t> pin = ParseScaled(form.Text(field), ScaledFormat{.plus = true});
        if (!pin || *pin < min || *pin > max) return refusal(message, field);
        return std::nullopt;
    };
}

FormModel::Check choice_check(int field, const char *message) {
    return [=](const FormModel &form) -> std::optional<FormError> {
        if (!bluetooth_of(form).Editable(field) || form.Value(field) >= 0) return std::nullopt;
        return refusal(message, field);
    };
}

}  // namespace

const MeterBluetoothTable k_tq246_bluetooth_table{.record_size = sizeof(tq246_bluetooth_t),
                                                  .printer_pin_used = offsetof(tq246_bluetooth_t, printer_pin_exists)};
// With no offset given, PrinterPinUsed() is true for this model, and its printer PIN depends on
// the USB connection alone.
const MeterBluetoothTable k_tq251v2_bluetooth_table{.record_size = sizeof(tq251v2_bluetooth_t)};

MeterBluetoothForm::MeterBluetoothForm(const MeterBluetoothTable &table, std::vector<uint8_t> record, bool usb)
    : RecordForm(std::move(record), k_bluetooth_fields), m_table(table), m_usb(usb) {
    // Must come before Show(): a short record is padded with zeros and a long one cut, so that the
    // address (bytes 8 to 19) and the printer PIN (bytes 20 to 23) can be read.
    Record().resize(table.record_size);
    AddStep(-1, pin_check(k_pin, 1, 9999, N_("Należy podać PIN z zadkresu <0001; 9999>")));
    AddStep(-1, pin_check(k_printer_pin, 0, 9999, N_("Należy podać PIN drukarki z zadkresu <0000; 9999>")));
    AddStep(-1, choice_check(k_module_on, N_("Należy wybrać stan włączenia modułu Bluetooth")));
    AddStep(-1, choice_check(k_active, N_("Należy wybrać stan aktywności Bluetooth po wyłączeniu zasilania")));
    Show();
}

// The test for a missing offset comes first, so the optional is dereferenced only when it holds
// one. A nonzero byte means in use.
bool MeterBluetoothForm::PrinterPinUsed() const {
    return !m_table.printer_pin_used || RecordGet(Record(), *m_table.printer_pin_used, RecordWidth::kU8) != 0;
}

// Takes control ids, hence both radios of a pair are listed. An id not listed, such as the
// address, counts as closed to input.
bool MeterBluetoothForm::Editable(int field) const {
    switch (field) {
    case k_module_on:
    case k_module_off:
    case k_pin: return m_usb;
    case k_printer_pin: return m_usb && PrinterPinUsed();
    case k_active:
    case k_inactive: return true;
    default: return false;
    }
}

void MeterBluetoothForm::Show() {
    // Has to run first: it sets the printer PIN's text from the record and would undo the blanking
    // below.
    ToFields();
    if (!PrinterPinUsed()) SetText(k_printer_pin, wxString());
    const auto *address = reinterpret_cast<const char *>(Record().data() + k_address_at);
    // An address may fill its 12 bytes with no closing NUL. The bound keeps the read from running
    // on into the printer PIN that follows.
    SetText(k_address, FromCp1250(std::string(address, strnlen(address, k_address_size))));
}

wxString MeterBluetoothUsbNotice() {
    return Tr("Niektóre ustawienia są dostępne tylko przy komunikacji USB");
}

namespace {

// The PIN edits take digits only; what a paste brings is read strictly.
void digits_only(wxTextCtrl *edit) {
    // Skip passes the key on to the control; a key not skipped is swallowed. Codes below the space
    // include Backspace, Tab and the Ctrl shortcuts, and those above WXK_START the arrows, so
    // editing keeps working while 'a' (97) does nothing.
    edit->Bind(wxEVT_CHAR, [](wxKeyEvent &event) {
        const int key = event.GetKeyCode();
        if (key < WXK_SPACE || key == WXK_DELETE || key > WXK_START || (key >= '0' && key <= '9')) event.Skip();
    });
}

wxTextCtrl *labelled_edit(wxWindow *parent, wxSizer *group, int id, const char *label, long style = 0) {
    const wxString text = Tr(label);
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto *edit = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(120, -1), style);
    edit->SetName(text);
    row->Add(edit, 1);
    group->Add(row, 0, wxEXPAND | wxALL, 4);
    return edit;
}

// A group box of two radios, the first being the value 1, bound to the
// field; a hidden third is selected when the field holds neither.
void radio_pair(FormBinder &binder, wxWindow *parent, wxSizer *column, const char *group, int on_id, const char *on,
                int off_id, const char *off) {
    auto *box = new wxStaticBoxSizer(wxHORIZONTAL, parent, Tr(group));
    // wxRB_GROUP opens a group that the next two buttons join, so the order of creation decides
    // which radios exclude one another.
    auto *first = new wxRadioButton(box->GetStaticBox(), on_id, Tr(on), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    auto *second = new wxRadioButton(box->GetStaticBox(), off_id, Tr(off));
    auto *none = new wxRadioButton(box->GetStaticBox(), wxID_ANY, wxString());
    none->Hide();
    box->Add(first, 0, wxALL, 4);
    box->Add(second, 0, wxALL, 4);
    column->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    // The position in the list is the value, hence the reversed order: 0 selects the second radio,
    // 1 the first.
    binder.BindRadios(on_id, {second, first}, none);
}

}  // namespace

CDialogMeterBluetooth::CDialogMeterBluetooth(wxWindow *parent, const wxString &device_name, MeterBluetoothForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, "Bluetooth"), form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    radio_pair(binder(), this, column, N_("Stan włączenia modułu"), Form::k_module_on, N_("właczony"), Form::k_module_off,
               "wyłączony");
    radio_pair(binder(), this, column, N_("Stan aktywności Bluetooth po wyłączeniu zasilania"), Form::k_active, N_("aktywny"),
               Form::k_inactive, N_("nieaktywny"));
    const struct {
        const char *group, *label;
        int id;
    } edits[] = {{"PIN", N_("PIN (4 cyfry):"), Form::k_pin},
                 {N_("PIN drukarki"), N_("PIN drukarki (4 cyfry):"), Form::k_printer_pin},
                 {N_("Adres"), N_("Adres (do odczytu):"), Form::k_address}};
    for (const auto &e : edits) {
        auto *box = new wxStaticBoxSizer(wxVERTICAL, this, Tr(e.group));
        const bool address = e.id == Form::k_address;
        wxTextCtrl *edit = labelled_edit(box->GetStaticBox(), box, e.id, e.label, address ? wxTE_READONLY : 0);
        if (!address) digits_only(edit);
        binder().BindText(e.id, edit);
        column->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    }
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    // The state after power-off is left out as it can be edited over either connection. The switch
    // needs both ids, its radios being separate windows.
    for (int id : {Form::k_module_on, Form::k_module_off, Form::k_pin, Form::k_printer_pin})
        if (wxWindow *control = FindWindow(id)) control->Enable(form.Editable(id));
    // Without USB the PIN edit is disabled and cannot take the focus, so it goes to the first
    // radio still usable.
    SetInitialField(form.Usb() ? Form::k_pin : Form::k_active);
    const bool usb = form.Usb();
    // Skip keeps the default wxWidgets handling of this event, which transfers the data to the
    // controls. Without it, showing the notice would replace that step.
    Bind(wxEVT_INIT_DIALOG, [this, usb](wxInitDialogEvent &event) {
        event.Skip();
        if (!usb) MessageBox(MeterBluetoothUsbNotice(), wxOK | wxICON_INFORMATION, this);
    });
}

namespace {

// The position in the list is the code stored in the record, so entries must not be reordered: 4
// is "Ciśnienie" and the last, 14, is "T2 - T3".
constexpr const char *k_tq246_codes[] = {
    N_("Brak"),           "Temperatura 1",   "Temperatura 2",   "Temperatura 3", "Ciśnienie",
    "Wilgotność",     N_("Temperatura Tpr"), N_("Temperatura Tm"),  N_("Temperatura Tnw"), N_("Temperatura Tg"),
    N_("Parametr WBGT"),  N_("Parametr WBGTs"),  "T2 - T1",         "T2 - Tpr",      "T2 - T3",
};
// Numbered independently of the list above: "Ciśnienie" is 1 here, not 4, and the last code is 11.
constexpr const char *k_tq251v2_codes[] = {
    N_("Brak"),       "Ciśnienie",       "Temperatura",    "Prędkość",          N_("Przepływ"),
    "Wilgotność", N_("Temperatura Tpr"), N_("Temperatura Tm"), N_("Gęstość powietrza"), N_("Wilgotność bezwzględna"),
    N_("Wysokość"),   N_("Temperatura odczuwalna"),
};

// Builds the 30 fields at a table's first use and keeps them under the table's address. The span
// points into a static map whose entries stay in place when another table is added, so it remains
// valid after the call.
std::span<const RecordField> display_fields(const MeterDisplayTable &t) {
    static std::map<const MeterDisplayTable *, std::vector<RecordField>> made;
    std::vector<RecordField> &fields = made[&t];
    if (!fields.empty()) return fields;
    // One byte per place, screen by screen: screen 2, place 1 is at 3 * 2 + 1 = 7. The upper limit
    // follows the list, so 15 codes give 14.
    for (int s = 0; s < MeterDisplayForm::k_screens; ++s)
        for (int m = 0; m < MeterDisplayForm::k_places; ++m)
            fields.push_back({.field = MeterDisplayForm::ControlOf(s, m),
                              .offset = static_cast<size_t>(MeterDisplayForm::k_places * s + m),
                              .kind = RecordField::kChoice, .min = 0,
                              .max = static_cast<int64_t>(t.codes.size()) - 1});
    return fields;
}

wxString place_name(int place) { return wxString::Format("Pomiar %d", place + 1); }
wxString screen_name(int screen) { return wxString::Format("Ekran %d", screen + 1); }

}  // namespace

const MeterDisplayTable k_tq246_display_table{.codes = k_tq246_codes};
const MeterDisplayTable k_tq251v2_display_table{.codes = k_tq251v2_codes};

// Gives each place its own id. Screen 0 has 2711 to 2713; on screens 1 to 9, place 0 runs from
// 2714 to 2738 in steps of 3, place 1 from 2741 to 2749 and place 2 from 2750 to 2758.
int MeterDisplayForm::ControlOf(int screen, int place) {
    if (screen == 0) return 2711 + place;
    switch (place) {
    case 0: return 2711 + 3 * screen;
    case 1: return 2740 + screen;
    default: return 2749 + screen;
    }
}

MeterDisplayForm::MeterDisplayForm(const MeterDisplayTable &table, std::vector<uint8_t> record)
    : RecordForm(std::move(record), display_fields(table)), m_table(table) {
    // Makes sure offset 29, the last place, exists. Bytes added here are 0, the code of "Brak".
    Record().resize(k_record_size);
    // A code the list lacks is not sent back as some other quantity.
    AddStep(-1, [](const FormModel &form) -> std::optional<FormError> {
        // Stops at the first place without a choice. If that is screen 0, place 1, the message
        // names "Ekran 1, Pomiar 2" and the error carries that control's id.
        for (int s = 0; s < k_screens; ++s)
            for (int m = 0; m < k_places; ++m)
                if (form.Value(ControlOf(s, m)) < 0)
                    return MakeFormError(Tr("Należy wybrać pomiar z listy: ") + screen_name(s) + ", " +
                                             place_name(m),
                                         ControlOf(s, m), wxICON_EXCLAMATION);
        return std::nullopt;
    });
    Show();
}

void MeterDisplayForm::Show() {
    ToFields();
    // Overrides what ToFields() set for codes beyond the list: a stored 20, where the limit is 14,
    // becomes -1. The constructor's check then refuses the form until an entry is picked.
    for (const RecordField &f : Fields())
        if (Get(f) > f.max) SetValue(f.field, -1);
}

CDialogMeterDisplay::CDialogMeterDisplay(wxWindow *parent, const wxString &device_name, MeterDisplayForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, wxString::FromUTF8("Ustawienia wyświetlacza")), form) {
    // Filled in code order, so that an item's index equals the code in the record.
    wxArrayString items;
    for (const char *code : form.Table().codes) items.Add(Tr(code));
    auto *grid = new wxFlexGridSizer(MeterDisplayForm::k_places + 1, 4, 8);
    // Takes the corner cell above the screen names; without it the place headings would shift one
    // column left.
    grid->AddSpacer(1);
    for (int m = 0; m < MeterDisplayForm::k_places; ++m) grid->Add(new wxStaticText(this, wxID_ANY, place_name(m)));
    for (int s = 0; s < MeterDisplayForm::k_screens; ++s) {
        grid->Add(new wxStaticText(this, wxID_ANY, screen_name(s)), 0, wxALIGN_CENTER_VERTICAL);
        for (int m = 0; m < MeterDisplayForm::k_places; ++m) {
            const int id = MeterDisplayForm::ControlOf(s, m);
            auto *choice = new wxChoice(this, id, wxDefaultPosition, wxDefaultSize, items);
            choice->SetName(screen_name(s) + " - " + place_name(m));
            grid->Add(choice);
            binder().BindChoice(id, choice);
        }
    }
    auto *column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(column);
    SetInitialField(MeterDisplayForm::ControlOf(0, 0));
}

namespace {

// Unchecked cast: the commands below may be given only devices that are meters.
CDeviceMeter &meter_of(CDeviceModel &device) { return static_cast<CDeviceMeter &>(device); }

wxString name_of(CDeviceModel &device) { return FromCp1250(device.GetName()); }

// Read the block, let the dialog edit its bytes, write it on OK.
template <typename T>
bool edit_block(CDeviceModel &device, int (*marshal)(bbuf_t *, marshal_mode_t, T *), uint32_t read,
                unsigned read_caption, uint32_t write, unsigned write_caption,
                const std::function<bool(std::vector<uint8_t> &)> &dialog) {
    // False stands for a failure as well as a cancel. One marshal function serves both the receive
    // and the send, so the two directions share a layout.
    if (!device.CheckCommunication()) return false;
    T block{};
    if (!device.ReceiveRecord(read, read_caption, block, marshal)) return false;
    std::vector<uint8_t> bytes = RecordBytes(block);
    // The copy below takes exactly sizeof block bytes, so a vector of another length ends the run
    // before anything is sent.
    if (!dialog(bytes) || bytes.size() != sizeof block) return false;
    memcpy(&block, bytes.data(), sizeof block);
    return device.SendRecord(write, write_caption, block, marshal);
}

template <typename T>
bool edit_bluetooth(CDeviceModel &device, const MeterBluetoothTable &table,
                    int (*marshal)(bbuf_t *, marshal_mode_t, T *)) {
    return edit_block(device, marshal, 21, kMeterReadingCaption, 22, kMeterWritingCaption,
                      [&](std::vector<uint8_t> &bytes) {
        // Other than over USB the meter takes only the state after power-off.
        const std::optional<MeterStatus> status = meter_of(device).Status();
        // With no status the meter counts as reached over USB and the fields stay open; a status
        // with the mode change blocked closes them.
        const bool usb = !(status && status->mode_change_blocked);
        return meter_of(device).Dialogs().bluetooth(table, name_of(device), bytes, usb);
    });
}

// The display's read and write both show "Zapisywanie ustawień ...".
constexpr unsigned k_display_caption = kMeterLogWritingCaption;

template <typename T>
bool edit_display(CDeviceModel &device, const MeterDisplayTable &table, int (*marshal)(bbuf_t *, marshal_mode_t, T *),
                  uint32_t read) {
    // The write request is numbered one above the read: 32 and 33 for the TQ-246, 28 and 29 for
    // the TQ-251v2.
    return edit_block(device, marshal, read, k_display_caption, read + 1, k_display_caption,
                      [&](std::vector<uint8_t> &bytes) {
                          return meter_of(device).Dialogs().display(table, name_of(device), bytes);
                      });
}

}  // namespace

bool RunMeterBluetoothDialog(const MeterBluetoothTable &table, const wxString &device_name,
                             std::vector<uint8_t> &record, bool usb) {
    MeterBluetoothForm form(table, record, usb);
    return RunMeterRecordDialog<CDialogMeterBluetooth>(device_name, form, record);
}

bool RunMeterDisplayDialog(const MeterDisplayTable &table, const wxString &device_name, std::vector<uint8_t> &record) {
    MeterDisplayForm form(table, record);
    return RunMeterRecordDialog<CDialogMeterDisplay>(device_name, form, record);
}

bool Tq246BluetoothCommand(CDeviceModel &device) {
    // Table and marshal function must be of the same model: the form sizes the bytes by the one,
    // and the struct's type follows from the other.
    return edit_bluetooth(device, k_tq246_bluetooth_table, marshal_tq246_bluetooth);
}

bool Tq251v2BluetoothCommand(CDeviceModel &device) {
    return edit_bluetooth(device, k_tq251v2_bluetooth_table, marshal_tq251v2_bluetooth);
}

bool Tq246DisplayCommand(CDeviceModel &device) {
    return edit_display(device, k_tq246_display_table, marshal_tq246_display, 32);
}

bool Tq251v2DisplayCommand(CDeviceModel &device) {
    return edit_display(device, k_tq251v2_display_table, marshal_tq251v2_display, 28);
}
