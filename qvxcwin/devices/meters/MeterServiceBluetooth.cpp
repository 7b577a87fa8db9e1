/*
 * Reads the Bluetooth service block from a meter and shows it in a read-only dialog that can also
 * load and save it as a calibration file. A command checks communication, receives the record and
 * passes its bytes to the meter's dialog hook. The dialog owns no data: it works on a model held
 * by reference, and after a successful load it redraws its fields from that model. Load and save
 * share the last-used folder through the client configuration, which changes only after a file
 * operation has succeeded.
 */
#include "qvxcwin/devices/meters/MeterServiceBluetooth.h"

#include <cstddef>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/records/tq246_records.h"
#include "common/records/tq251v2_records.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/meters/MeterIds.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/controls/RecordForm.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

// The model addresses the block by fixed byte positions, so a change in the record's layout must
// stop the build here rather than let the serial number be taken from other bytes.
static_assert(sizeof(tq246_service_bluetooth_t) == MeterServiceBluetooth::k_block_size &&
              offsetof(tq246_service_bluetooth_t, serial) == MeterServiceBluetooth::k_serial_at);

namespace {

// Common starting point of both file dialogs. With no folder stored yet, cfg_get gives null and
// the request's folder stays at its default.
FileRequest tqc_request() {
    FileRequest request;
    request.filter = LoadString(kMeterTqcFilter);
    request.default_extension = "tqc";
    ClientConfig &config = GetClientConfig();
    if (const char *folder = cfg_get(config.tree(), "options", "last_dir"))
        request.folder = wxString(folder, wxConvFile);
    return request;
}

// The folder of the file chosen is where the next file dialog opens.
void remember_folder(const std::string &path) {
    // For "/data/a/x.tqc" the last slash is at 7, so "/data/a" is stored.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? path : path.substr(0, slash);
    ClientConfig &config = GetClientConfig();
    cfg_set(config.tree(), "options", "last_dir", folder.c_str());
    config.Save();
}

void tell(const wxString &message, wxWindow *parent) { MessageBox(message, wxOK | wxICON_EXCLAMATION, parent); }

}  // namespace

// The model must outlive the dialog, which keeps only a reference to it.
CDialogMeterServiceBluetooth::CDialogMeterServiceBluetooth(wxWindow *parent, const wxString &device_name,
                                                           MeterServiceBluetooth &model)
    : wxDialog(parent, wxID_ANY,
               CFormDialog::DeviceCaption(device_name, wxString::FromUTF8("Ustawienia serwisowe Bluetooth"))),
      m_model(model) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *grid = new wxFlexGridSizer(2, 4, 8);
    grid->AddGrowableCol(1);
    // Builds one label and field pair. The labels arrive marked with N_ and are translated here,
    // and the same text becomes the field's name.
    const auto add_row = [this, grid](const char *label, int id, int width) {
        const wxString text = Tr(label);
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
        auto *edit = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(width, -1), wxTE_READONLY);
        edit->SetName(text);
        grid->Add(edit, 1, wxEXPAND);
        return edit;
    };
    m_serial = add_row(N_("Numer seryjny:"), k_serial, 80);
    m_data = add_row(N_("Dane:"), k_data, 600);
    column->Add(grid, 0, wxEXPAND | wxALL, 10);
    // This text is only a placeholder: ShowData, at the end of the constructor, replaces it with
    // the model's own source text.
    m_source = new wxStaticText(this, k_source, Tr("Dane pochodzą z sondy"));
    column->Add(m_source, 0, wxLEFT | wxRIGHT, 10);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    auto *load = new wxButton(this, k_load, Tr("Odczyt z pliku"));
    auto *save = new wxButton(this, k_save, Tr("Zapis do pliku"));
    auto *close = new wxButton(this, wxID_CANCEL, "Zamknij");
    for (wxButton *b : {load, save, close}) buttons->Add(b, 0, wxRIGHT, 8);
    column->Add(buttons, 0, wxALL, 10);
    SetSizerAndFit(column);
    // Escape acts as the close button, so both end the dialog with wxID_CANCEL.
    SetEscapeId(wxID_CANCEL);
    load->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnLoadFromFile(); });
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnSaveToFile(); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { FinishDialog(*this, wxID_CANCEL); });
    // Return, outside the buttons, ends the dialog with OK; there is no OK
    // button, and nothing is sent either way.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
        const int key = event.GetKeyCode();
        // With the focus on a button the cast succeeds and the key is skipped on, so Return still
        // reaches that button. With no focused window the cast gives null and the dialog ends.
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && dynamic_cast<wxButton *>(FindFocus()) == nullptr) {
            FinishDialog(*this, wxID_OK);
            return;
        }
        event.Skip();
    });
    ShowData();
}

// Copies the model into the controls, and must be called again after each change of the model.
// ChangeValue, unlike SetValue, sends no text event.
void CDialogMeterServiceBluetooth::ShowData() {
    m_data->ChangeValue(m_model.DataText());
    m_serial->ChangeValue(m_model.SerialText());
    m_source->SetLabel(m_model.SourceText());
}

// Cancelling the prompt or a failed load leaves the shown data and the stored folder as they were.
void CDialogMeterServiceBluetooth::OnLoadFromFile() {
    FileRequest request = tqc_request();
    // The name may be of a file that is not there: opening it then fails.
    request.must_exist = false;
    wxString chosen;
    if (!GetPrompt().OpenFile(request, this, chosen)) return;
    const std::string path(chosen.mb_str(wxConvFile));
    const wxString failure = m_model.Load(path);
    if (!failure.empty()) {
        tell(failure, this);
        return;
    }
    remember_folder(path);
    ShowData();
}

void CDialogMeterServiceBluetooth::OnSaveToFile() {
    FileRequest request = tqc_request();
    request.must_exist = false;
    wxString chosen;
    if (!GetPrompt().SaveFile(request, this, chosen)) return;
    // The extension is settled before saving, so the path written is also the one whose folder is
    // remembered.
    const std::string path = TqcPathWithExtension(std::string(chosen.mb_str(wxConvFile)));
    const wxString failure = m_model.Save(path);
    if (!failure.empty()) {
        tell(failure, this);
        return;
    }
    remember_folder(path);
}

namespace {

// Shared by both commands: T is deduced from the marshal function, so the request number and the
// marshal function must belong to the same model. False means no communication, a failed read, or
// whatever the dialog hook answers with false.
template <typename T>
bool show_service_data(CDeviceModel &device, TqcKind kind, int (*marshal)(bbuf_t *, marshal_mode_t, T *),
                       uint32_t request) {
    if (!device.CheckCommunication()) return false;
    T block{};
    if (!device.ReceiveRecord(request, kMeterReadingCaption, block, marshal)) return false;
    std::vector<uint8_t> bytes = RecordBytes(block);
    // The cast is unchecked, so the device passed in must really be a CDeviceMeter.
    return static_cast<CDeviceMeter &>(device).Dialogs().service_bluetooth(kind, FromCp1250(device.GetName()), bytes);
}

}  // namespace

// The model works on its own copy of the block, so data loaded from a file never reaches the
// caller. It is declared before the dialog and therefore destroyed after it, as the dialog's
// reference requires.
bool RunMeterServiceBluetoothDialog(TqcKind kind, const wxString &device_name, const std::vector<uint8_t> &block) {
    MeterServiceBluetooth model(kind, block);
    CDialogMeterServiceBluetooth dialog(nullptr, device_name, model);
    return dialog.ShowModal() == wxID_OK;
}

bool Tq246ServiceBluetoothCommand(CDeviceModel &device) {
    return show_service_data(device, TqcKind::Tq246Bluetooth, marshal_tq246_service_bluetooth, 34);
}

bool Tq251v2ServiceBluetoothCommand(CDeviceModel &device) {
    return show_service_data(device, TqcKind::Tq251v2Bluetooth, marshal_tq251v2_service_bluetooth, 30);
}
