/*
 * Shows a calibration block from a meter's panel or probe, and lets the user store it in a file,
 * load one from a file, write it to the device or have the device set its checksum. The form owns
 * the block and turns it into texts; the dialog displays them read-only and runs the form's
 * actions from its buttons. Requests to the device go through a CalibrationLink, implemented here
 * over the device model. After a write or a checksum request the block is read back, so what is
 * shown then is what the device holds.
 */
#include "qvxcwin/devices/meters/MeterCalibration.h"

#include <string>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/records/tq246_records.h"
#include "common/cfg_tree.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

const char *const k_write_refused = N_("Błąd sumy kontrolnej - dane nie zostały zapisane do urządzenia");

// The folder of the last file, for every file dialog of the program.
wxString last_folder() {
    // With no folder stored yet the result is an empty string, not an error.
    const char *folder = cfg_get(GetClientConfig().tree(), "options", "last_dir");
    return folder != nullptr ? wxString(folder, wxConvFile) : wxString();
}

// Called after a load or save has succeeded, so a cancelled or failed attempt leaves the stored
// folder as it was. The configuration is saved at once.
void remember_folder(const std::string &path) {
    ClientConfig &config = GetClientConfig();
    cfg_set(config.tree(), "options", "last_dir", FolderOf(path).c_str());
    config.Save();
}

// The part common to loading and saving; the caller still has to set must_exist.
FileRequest file_request() {
    FileRequest request;
    request.filter = LoadString(kMeterTqcFilter);
    request.default_extension = "tqc";
    request.folder = last_folder();
    return request;
}

}  // namespace

CalibrationLink::~CalibrationLink() = default;

MeterCalibrationForm::MeterCalibrationForm(const CalibrationTable &table, std::vector<uint8_t> block,
                                           uint16_t revision)
    : m_table(table), m_block(std::move(block)), m_revision(revision) {
    // Brings the block to the table's size before Show() reads fields from it; missing bytes
    // become 0.
    m_block.resize(table.size);
    Show(false);
}

// A field is hidden when it is marked for hiding and its condition fails for the current block and
// revision. Without a condition, or without the mark, it stays visible.
bool MeterCalibrationForm::FieldHidden(const CalibrationField &field) const {
    return field.hide && field.shown != nullptr && !field.shown({m_block, m_revision});
}

// Rebuilds the texts from m_block, so it has to follow each change of the block or revision. It
// does not touch the windows; the dialog's ShowForm() does that.
void MeterCalibrationForm::Show(bool from_file) {
    m_fromFile = from_file;
    const CalibrationBlock block{m_block, m_revision};
    for (const CalibrationField &f : m_table.fields) SetText(f.field, CalibrationText(m_table, f, block));
    SetText(k_checksum, Valid() ? Tr("Suma kontrolna jest prawidłowa") : Tr("Błąd sumy kontrolnej"));
    const char *device_origin =
        m_table.panel ? N_("Dane pochodzą z pamięci kalibracji panelu") : N_("Dane pochodzą z pamięci kalibracji sondy");
    SetText(k_origin, from_file ? Tr("Dane pochodzą z pliku") : Tr(device_origin));
}

bool MeterCalibrationForm::TakeFromDevice(CalibrationLink &link) {
    // The answer goes into a local vector first and replaces m_block only once it is complete and
    // of the right size.
    std::vector<uint8_t> answer;
    // A failed read-back keeps what is shown.
    if (!link.Read(answer) || answer.size() != m_table.size) return false;
    m_block = std::move(answer);
    // If the link has no revision to offer, the earlier one stays in use. It must be updated
    // before Show(), as the fields are worked out with it.
    if (m_table.revision)
        if (const std::optional<uint16_t> revision = link.Revision()) m_revision = *revision;
    m_fromDevice = true;
    Show(false);
    return true;
}

// The request carries no block; the result becomes known by reading the block back. True means
// that the block was renewed, even if its checksum is still wrong, so the dialog refreshes in that
// case too.
bool MeterCalibrationForm::SetChecksum(CalibrationLink &link, wxWindow *parent) {
    if (!link.CheckCommunication() || !link.SetChecksum()) return false;
    if (!TakeFromDevice(link)) return false;
    // The request can be answered while the block stays wrong: the user
    // would otherwise see nothing happen.
    if (!Valid()) MessageBox(LoadString(k_string_checksum_still_wrong), wxOK | wxICON_WARNING, parent);
    return true;
}

bool MeterCalibrationForm::WriteToDevice(CalibrationLink &link, wxWindow *parent) {
    // A block the device would not accept as its calibration is never sent.
    if (!Valid()) {
        MessageBox(Tr(k_write_refused), wxOK | wxICON_ERROR, parent);
        return false;
    }
    // A failed read-back also gives false, although the block has been sent by then. On success
    // the origin text changes from the file to the device, because TakeFromDevice() shows the
    // block anew.
    if (!link.CheckCommunication() || !link.Write(m_block)) return false;
    return TakeFromDevice(link);
}

// The block is replaced only after TqcLoad() reports Ok. A cancel returns false without a message,
// a bad file with one, and in both cases the form keeps its data.
bool MeterCalibrationForm::LoadFromFile(wxWindow *parent) {
    FileRequest request = file_request();
    request.must_exist = true;
    wxString chosen;
    if (!GetPrompt().OpenFile(request, parent, chosen)) return false;
    const std::string path(chosen.mb_str(wxConvFile));
    std::vector<uint8_t> data;
    switch (TqcLoad(m_table.kind, path, data)) {
    case TqcResult::Ok: break;
    case TqcResult::CannotOpen:
    case TqcResult::CannotCreate:
        MessageBox(Tr("Wystąpił błąd przy próbie dostępu do pliku"), wxOK, parent);
        return false;
    case TqcResult::WrongSize:
        MessageBox(Tr("Wystąpił błąd przy odczycie pliku - nieprawidłowa wielkość pliku"), wxOK, parent);
        return false;
    case TqcResult::WrongData:
        MessageBox(Tr("Nieprawidłowy plik - błędne dane"), wxOK, parent);
        return false;
    }
    m_block = std::move(data);
    m_fromDevice = false;
    remember_folder(path);
    Show(true);
    return true;
}

void MeterCalibrationForm::SaveToFile(wxWindow *parent) {
    FileRequest request = file_request();
    request.must_exist = false;
    wxString chosen;
    if (!GetPrompt().SaveFile(request, parent, chosen)) return;
    // The extension is settled before saving, so the file written and the folder remembered come
    // from the same path.
    const std::string path = TqcPathWithExtension(std::string(chosen.mb_str(wxConvFile)));
    if (TqcSave(m_table.kind, path, m_block) != TqcResult::Ok) {
        MessageBox(Tr("Wystąpił błąd przy próbie zapisu danych do pliku"), wxOK, parent);
        return;
    }
    remember_folder(path);
}

CDialogMeterCalibration::CDialogMeterCalibration(wxWindow *parent, const wxString &device_name,
                                                 MeterCalibrationForm &form, CalibrationLink &link)
    : CFormDialog(parent, DeviceCaption(device_name, Tr(form.Table().caption)) + form.Table().suffix, form),
      m_form(form), m_link(link) {
    const CalibrationTable &table = form.Table();
    auto *column = new wxBoxSizer(wxVERTICAL);
    // A long block (the TQ-251v2's probe) in two columns of fields.
    auto *grid = new wxFlexGridSizer(table.fields.size() > 24 ? 4 : 2, 4, 10);
    for (const CalibrationField &f : table.fields) {
        const wxString caption = Tr(f.caption);
        // The caption has its own id so that ShowForm() can hide it together with its edit.
        grid->Add(new wxStaticText(this, f.caption_id, caption), 0, wxALIGN_CENTER_VERTICAL);
        const wxSize size(f.text == CalText::kHeader ? 320 : 160, -1);
        auto *edit = new wxTextCtrl(this, f.field, wxString(), wxDefaultPosition, size, wxTE_READONLY);
        edit->SetName(caption);
        grid->Add(edit, 0, wxEXPAND);
        binder().BindText(f.field, edit);
    }
    column->Add(grid, 0, wxALL, 10);
    // This text and the origin below are placeholders found by id; ShowForm() puts in the form's
    // current wording.
    column->Add(new wxStaticText(this, MeterCalibrationForm::k_checksum, Tr(N_("Suma kontrolna"))), 0, wxLEFT | wxRIGHT, 10);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    const auto button = [this, buttons](int id, const char *label) {
        buttons->Add(new wxButton(this, id, Tr(label)), 0, wxRIGHT, 6);
    };
    button(MeterCalibrationForm::k_set_checksum, N_("Ustawienie sumy kontrolnej"));
    button(MeterCalibrationForm::k_save, N_("Zapis do pliku"));
    button(MeterCalibrationForm::k_load, N_("Odczyt z pliku"));
    column->Add(buttons, 0, wxALL, 10);
    column->Add(new wxStaticText(this, MeterCalibrationForm::k_origin,
                                 Tr(table.panel ? N_("Dane pochodzą z panelu") : "Dane pochodzą z sondy")),
                0, wxLEFT | wxRIGHT, 10);
    auto *bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(new wxButton(this, MeterCalibrationForm::k_write,
                             Tr(table.panel ? N_("Zapis danych do urządzenia") : N_("Zapis danych do sondy"))));
    bottom->AddStretchSpacer();
    bottom->Add(new wxButton(this, wxID_CANCEL, "Zamknij"));
    column->Add(bottom, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    SetEscapeId(wxID_CANCEL);
    SetInitialField(MeterCalibrationForm::k_header);

    // The action handlers refresh the window only when the form reports a change. They use the
    // form and link by reference, so both must outlive the dialog.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        if (m_form.SetChecksum(m_link, this)) ShowForm();
    }, MeterCalibrationForm::k_set_checksum);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        if (m_form.WriteToDevice(m_link, this)) ShowForm();
    }, MeterCalibrationForm::k_write);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        if (m_form.LoadFromFile(this)) ShowForm();
    }, MeterCalibrationForm::k_load);
    // Saving changes nothing in the form, so no refresh follows.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { m_form.SaveToFile(this); }, MeterCalibrationForm::k_save);
    // No OK button: Return still ends the dialog with OK, unless it
    // presses the button that has the focus.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
        const bool on_button = dynamic_cast<wxButton *>(FindFocus()) != nullptr;
        if (!on_button && (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)) {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            OnOK(ok);
            return;
        }
        // Passes on the other keys, and Return on a focused button, to the usual handling.
        event.Skip();
    });
    // Comes last, since it looks up by id the controls created above.
    ShowForm();
}

// Brings the window in line with the form: bound edits first, then the two static texts, which are
// not bound, then the buttons and the fields' visibility. It has to run after each change of the
// block, as that can alter which fields and buttons apply.
void CDialogMeterCalibration::ShowForm() {
    TransferDataToWindow();
    for (int id : {MeterCalibrationForm::k_checksum, MeterCalibrationForm::k_origin})
        if (wxWindow *text = FindWindow(id)) text->SetLabel(m_form.Text(id));
    const std::pair<int, bool> states[] = {{MeterCalibrationForm::k_set_checksum, m_form.CanSetChecksum()},
                                           {MeterCalibrationForm::k_save, m_form.CanSave()},
                                           {MeterCalibrationForm::k_write, m_form.CanWrite()}};
    for (const auto &[id, on] : states)
        if (wxWindow *button = FindWindow(id)) button->Enable(on);
    bool relayout = false;
    for (const CalibrationField &f : m_form.Table().fields) {
        const bool show = !m_form.FieldHidden(f);
        for (int id : {f.field, f.caption_id}) {
            // A negative id names no control to look up, so it is passed over.
            wxWindow *control = id >= 0 ? FindWindow(id) : nullptr;
            if (control != nullptr && control->IsShown() != show) {
                control->Show(show);
                relayout = true;
            }
        }
    }
    // Positions are worked out again only if some control was shown or hidden.
    if (relayout) Layout();
}

namespace {

// The dialog's requests on the meter it was opened for.
class DeviceLink : public CalibrationLink {
public:
    DeviceLink(CDeviceModel &device, const CalibrationTable &table) : m_device(device), m_table(table) {}
    bool CheckCommunication() override { return m_device.CheckCommunication(); }
    bool SetChecksum() override { return m_device.Send(m_table.set_checksum, kMeterWritingCaption); }
    bool Read(std::vector<uint8_t> &block) override {
        // The buffer takes its size from the table, and the caller's vector is replaced only after
        // the request succeeds.
        std::vector<uint8_t> answer(m_table.size);
        if (!m_device.Send(RequestArgs{.code = m_table.read, .caption = kMeterReadingCaption,
                                       .answer = answer.data(), .answer_size = static_cast<uint32_t>(answer.size()),
                                       .unmarshal = m_table.marshal}))
            return false;
        block = std::move(answer);
        return true;
    }
    bool Write(const std::vector<uint8_t> &block) override {
        std::vector<uint8_t> input = block;
        return m_device.Send(RequestArgs{m_table.write, kMeterWritingCaption, input.data(),
                                         static_cast<uint32_t>(input.size()), m_table.marshal});
    }
    // The last word of the TQ-246's status head.
    std::optional<uint16_t> Revision() override {
        const std::optional<tq246_status_t> status = m_device.CopyStatusAs(marshal_tq246_status);
        // Having no status is not a failure: TakeFromDevice() then keeps its old revision and
        // RunMeterCalibration() starts with 0.
        if (!status) return std::nullopt;
        return status->version.firmware;
    }

private:
    CDeviceModel &m_device;
    const CalibrationTable &m_table;
};

}  // namespace

bool RunMeterCalibration(CDeviceModel &device, const CalibrationTable &table) {
    // The block is read before any window is made, so a device that does not answer opens no
    // dialog.
    if (!device.CheckCommunication()) return false;
    DeviceLink link(device, table);
    std::vector<uint8_t> block;
    if (!link.Read(block)) return false;
    const uint16_t revision = table.revision ? link.Revision().value_or(0) : 0;
    const wxString name = FromCp1250(device.GetName() != nullptr ? device.GetName() : "");
    MeterCalibrationForm form(table, std::move(block), revision);
    // Declared after the link and the form, so it is destroyed before them; it holds references to
    // both.
    CDialogMeterCalibration dialog(nullptr, name, form, link);
    // True comes from closing with Return; "Zamknij" and Escape give false. Writes are carried out
    // while the dialog is open and do not depend on this result.
    return dialog.ShowModal() == wxID_OK;
}
