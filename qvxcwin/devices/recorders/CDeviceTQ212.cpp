/*
 * Serves the commands of the TQ-212 recorder: a menu table and a rule table lead to methods that
 * check the link and password, put their questions, and send numbered requests with or without a
 * record. Facts about the recorder come from a fresh copy of the live status record, taken anew by
 * each getter. Commands that rewrite the clock, name, password or service blocks first want no
 * mission running and the memory erased. Beside them runs an embedded log, which each refresh
 * brings into line with the device memory and which decides whether read-out, saving and the
 * report are offered.
 */
#include "qvxcwin/devices/recorders/CDeviceTQ212.h"

#include <cstring>

#include "qvxcwin/devices/framework/CDialogDeviceName.h"
#include "qvxcwin/devices/framework/CDialogGetPassword.h"
#include "qvxcwin/app/CDialogPassword.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/common/CommonIds.h"
#include "qvxcwin/devices/recorders/CDialogTQ212Service.h"
#include "qvxcwin/devices/recorders/CDialogTQ212Settings.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/Tq212MissionForm.h"
#include "qvxcwin/devices/recorders/RecorderReport.h"
#include "qvxcwin/devices/recorders/RecorderWindows.h"
#include "qvxcwin/devices/recorders/Tq212LogReadout.h"
#include "qvxcwin/devices/recorders/Tq212Password.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using D = CDeviceTQ212;

constexpr int32_t k_base = kTq212CommandBase;

// Menu order, with EndRow closing the table. A row only shows a command; what it runs and when it
// is enabled stands in k_rules under the same offset, so a new command needs an entry in both.
constexpr DeviceCommandRow k_commands[] = {
    CommandRow(k_base + D::kStatus, kDeviceStatusCommand, 268, 0, 1),
    SeparatorRow(0),
    CommandRow(k_base + D::kStartMission, kTq212StartCommand, 213, 1),
    CommandRow(k_base + D::kStopMission, kTq212StopCommand, 220, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kReadLog, kTq212HistoryCommand, 263, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kReport, 425, 332, 1),  // Raport PDF
    CommandRow(k_base + D::kSaveLog, kTq212SaveCommand, 224, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kEraseMemory, kTq212EraseCommand, 263, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kSetTime, kTq212ClockCommand, 269, 0),
    CommandRow(k_base + D::kSetName, kTq212NameCommand, 267, 0),
    CommandRow(k_base + D::kClearName, kTq212ClearNameCommand, 267, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kConfigureWindows, 385, 331, 1),  // Ustawienia wyświetlania
    SeparatorRow(0),
    CommandRow(k_base + D::kSetPassword, kTq212PasswordCommand, 267, 0),
    CommandRow(k_base + D::kService, kTq212CalibrationCommand, 267, 0),
    CommandRow(k_base + D::kConfig, kTq212ConfigCommand, 267, 0),
    CommandRow(k_base + D::kServiceReset, kTq212ServiceResetCommand, 267, 0),
    CommandRow(k_base + D::kReadLogAfterPowerLoss, 285, 263, 0),  // Odczyt pamięci po utracie zasilania
    EndRow(),
};

// HasLogData tests the same three states in its own code, so a change here has to be made there as
// well.
constexpr uint32_t k_with_data = StateBits({k_tq212_stopped, k_tq212_logging, k_tq212_auto_stopped});

// Every command but "Status" needs the link.
constexpr CommandRule k_rules[] = {
    {.offset = D::kForm, .offline = true, .run = Call<&D::OpenForm>},
    {.offset = D::kReadLog, .states = k_with_data, .enabled = Call<&D::HasLogData>, .run = Call<&D::ReadLog>},
    {.offset = D::kSaveLog, .states = k_with_data, .enabled = Call<&D::HasLogData>, .run = Call<&D::SaveLog>},
    {.offset = D::kReadLogAfterPowerLoss, .states = k_with_data, .enabled = Call<&D::HasLogData>,
     .run = Call<&D::ReadLogAfterPowerLoss>},
    {.offset = D::kReport, .states = k_with_data, .enabled = Call<&D::HasLogData>, .run = Call<&D::ShowReport>},
    {.offset = D::kStartMission, .states = StateBits({k_tq212_idle, k_tq212_stopped, k_tq212_auto_stopped}),
     .run = Call<&D::StartMission>},
    {.offset = D::kStopMission, .states = StateBits({k_tq212_logging, k_tq212_waiting_key, k_tq212_delayed}),
     .run = Call<&D::StopMission>},
    {.offset = D::kEraseMemory, .run = Call<&D::AskAndEraseMemory>},
    {.offset = D::kSetTime, .run = Call<&D::SetTime>},
    {.offset = D::kSetName, .run = Call<&D::SetName>},
    {.offset = D::kClearName, .run = Call<&D::ClearName>},
    {.offset = D::kConfigureWindows, .run = Call<&D::ConfigureWindows>},
    {.offset = D::kSetPassword, .run = Call<&D::SetPassword>},
    {.offset = D::kServiceReset, .run = Call<&D::ServiceReset>},
    {.offset = D::kConfig, .run = Call<&D::Config>},
    {.offset = D::kService, .run = Call<&D::Service>},
};

// Gauges, graph series and threshold lines of T and RH, their rows, then
// the single rows.
constexpr DeviceWindowRow k_windows[] = {
    {1, 0, 1},   {2, 0, 1},  {59, 2, 1}, {60, 2, 1}, {83, 2, 0}, {84, 2, 0}, {25, 1, 0},
    {26, 1, 0},  {55, 1, 0}, {107, 1, 0}, {49, 1, 1}, {52, 1, 1}, {50, 1, 1}, {56, 1, 1},
    {53, 1, 0},  {54, 1, 1}, {58, 1, 1}, {51, 1, 1}, {0, 0, 0},
};

// The cast is unchecked, so this model row may only be given to objects that are a CDeviceTQ212 or
// derive from it.
int state_of(CDeviceModel &device) { return static_cast<D &>(device).GetState(); }

}  // namespace

// state_of supplies the value that the state masks in k_rules are written for; the masks and
// GetState must therefore keep to the same k_tq212 state numbers.
const DeviceModelInfo k_tq212_device{.command_base = k_base,
                                     .commands = k_commands,
                                     .status_command = k_base + D::kStatus,
                                     .status_view = "CViewTQ212DataPP",
                                     .rules = k_rules,
                                     .windows = k_windows,
                                     .state = state_of};

// The live log is built on the worker set of the base class, which exists by then because bases
// are constructed before members.
CDeviceTQ212::CDeviceTQ212(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model)
    : CDeviceModel(context, site, model), m_live(Workers()) {
    const std::optional<Tq212Status> status = CopyStatus();
    // The embedded log gets its name from the serial number at once, before any fetch; with no
    // record yet the name is made with 0, and UpdateEmbeddedLog passes a new name with its next
    // fetch or reset.
    m_live.Reset(Tq212EmbeddedName(status ? status->SerialNumber() : 0));
}

CDeviceTQ212::~CDeviceTQ212() = default;

// Every call copies the record again, so two calls in a row can see different states. Code that
// needs values that belong together should take one copy and read them all from it.
std::optional<Tq212Status> CDeviceTQ212::CopyStatus() {
    const std::optional<tq212_status_t> record = CopyStatusAs(marshal_tq212_status);
    if (!record) return std::nullopt;
    return Tq212Status(*record);
}

// A missing record gives 0 here, so a caller cannot tell that case from a recorder whose state is
// 0.
int CDeviceTQ212::GetState() {
    const std::optional<Tq212Status> status = CopyStatus();
    return status ? status->GetState() : 0;
}

// False also when there is no record, so false alone does not prove that the recorder stands
// still.
bool CDeviceTQ212::IsMissionActive() {
    const std::optional<Tq212Status> status = CopyStatus();
    return status && status->IsMissionActive();
}

// A missing record counts as not erased. Commands that need an erased memory thus refuse when the
// record cannot be read, even though IsMissionActive is false then too.
bool CDeviceTQ212::IsMemoryErased() {
    const std::optional<Tq212Status> status = CopyStatus();
    return status && status->IsMemoryErased();
}

// Needs both a state with data and entries in the embedded log. While the first fetch is still
// running the log is empty, so the commands under this test stay disabled although the recorder
// already holds samples.
bool CDeviceTQ212::HasLogData() {
    const int state = GetState();
    const bool with_data = state == k_tq212_stopped || state == k_tq212_logging || state == k_tq212_auto_stopped;
    // Any entry counts here, not only a log with series beside its header.
    return with_data && m_live.Log().IsOpen() && qdb_dir_count(&m_live.Log()) > 0;
}

// Opens nothing and returns false when no document template is registered under that view name.
bool CDeviceTQ212::OpenForm() {
    wxDocTemplate *doc_template = FindDocTemplate("CViewTQ212Data");
    if (doc_template == nullptr) return false;
    OpenView(k_base + kForm, doc_template, false);
    return true;
}

// A negative channel means the window belongs to no single channel, and such a window is present
// whenever there is a link and a record. A channel's gauge, series or threshold window also needs
// that channel in the recorder.
bool CDeviceTQ212::IsWindowPresent(uint32_t window, int) {
    if (!IsCommunicating()) return false;
    const std::optional<Tq212Status> status = CopyStatus();
    if (!status) return false;
    bool lines = false;
    const int channel = RecorderWindowChannel(window, k_tq212_channels, &lines);
    return channel < 0 || status->IsChannelPresent(channel);
}

// Channel windows are named after their channel, with the threshold caption appended for the line
// windows; the others take a caption from the string table. Caption 0 means there is none and
// gives the same question marks as a lost link.
wxString CDeviceTQ212::GetWindowText(uint32_t window) {
    if (!IsCommunicating()) return "???";
    bool lines = false;
    const int channel = RecorderWindowChannel(window, k_tq212_channels, &lines);
    if (channel >= 0) {
        const wxString name = Tq212Status::GetChannelName(channel, false, false);
        return lines ? name + ", " + LoadString(kRecorderThresholdLines) : name;
    }
    // The TQ-212 has no row 57; its device name is row 107.
    const unsigned caption = window == 107 ? 456 : window == 57 ? 0 : RecorderRowCaption(window);
    return caption != 0 ? LoadString(caption) : wxString("???");
}

bool CDeviceTQ212::AskPassword(std::string &password, bool &remember) {
    return CDialogGetPassword::Run(nullptr, password, remember);
}

bool CDeviceTQ212::AskName(wxString &name, int maximum) {
    return RunWithSite([&] { return CDialogDeviceName::Run(nullptr, name, true, maximum); });
}

bool CDeviceTQ212::AskNewPassword(uint16_t serial, std::string &password) {
    return RunWithSite([&] { return CDialogPassword::Run(nullptr, "TQ212", serial, password); });
}

// The typed text is compared with the password carried in the status record, so no request is sent
// for it. Without a record the command is refused, since it is then unknown whether a password is
// set.
bool CDeviceTQ212::CheckPassword(bool ask_always) {
    const std::optional<Tq212Status> status = CopyStatus();
    if (!status) return false;
    const std::string password = status->PasswordBytes();
    if (password.empty()) return true;
    cfg_tree_t *config = GetClientConfig().tree();
    // The lookup takes the device's present password and its serial number, so the answer concerns
    // this recorder and not the model as a whole.
    if (!ask_always && Tq212PasswordRemembered(config, password, status->SerialNumber())) return true;
    std::string typed;
    bool remember = false;
    if (!AskPassword(typed, remember)) return false;
    if (!Tq212SamePassword(typed, password)) return Tell(kTq212WrongPassword);
    // Reached only after the typed password has matched, so a mistyped one is never remembered.
    if (remember) Tq212RememberPassword(config, typed, status->SerialNumber(), ComputerTime());
    return true;
}

bool CDeviceTQ212::RunMissionDialog(Tq212MissionForm &form) {
    // The site is not held: the dialog reads the device's clock.
    CDialogTQ212Settings dialog(nullptr, form, [this] {
        // The dialog calls this whenever it wants the device's time; it gets 0 when no record can
        // be copied.
        const std::optional<Tq212Status> status = CopyStatus();
        return status ? int64_t{status->DeviceClock()} : int64_t{0};
    });
    return dialog.ShowModal() == wxID_OK;
}

// The steps are questions, dialog, erase, clock, ident block, settings. Nothing is sent to the
// recorder before the dialog is accepted, so cancelling up to that point leaves its data and clock
// as they were.
bool CDeviceTQ212::StartMission() {
    if (!Ready()) return false;
    std::optional<Tq212Status> status = CopyStatus();
    if (!status) return false;
    if (IsMissionActive() && !Ask(kTq212RunningQuestion, wxICON_QUESTION)) return false;
    // The recorder takes a new time only with its memory erased and no
    // mission running: the clock is set once the mission's erase is done.
    const bool set_clock = ClockDiffers(status->DeviceClock(), 59) && Ask(kTq212ClockDiffers, wxICON_QUESTION);

    // Copied again because the questions above can stay open for a while. The form's options and
    // the ident block sent below come from this copy.
    status = CopyStatus();
    if (!status) return false;
    Tq212MissionForm form(ComputerTime());
    // These three flags fit the form to what this recorder can do, and are set before the
    // remembered settings are loaded into it.
    form.m_humidityPresent = status->HasHumidity();
    form.m_stopModesEnabled = status->HasStartTimeSupport();
    form.m_latchEnabled = status->IsSecondGeneration();
    const size_t name_length = status->DeviceNameBytes().size();
    // Name and description share one budget, counted in bytes of the name. No name leaves 246 for
    // the description, a name of 10 bytes leaves 245 - 10 = 235, one of 244 leaves 1, and from 245
    // on nothing is left.
    form.m_descriptionMax = name_length == 0 ? 246 : name_length < 245 ? static_cast<int>(245 - name_length) : 0;
    form.m_captionSuffix = FromCp1250(GetName());
    ClientConfig &config = GetClientConfig();
    form.LoadRemembered(config);
    if (!RunMissionDialog(form)) return false;
    // Stored before the first request, so the entered settings are kept for the next attempt even
    // if the recorder then fails to take them.
    form.StoreRemembered(config);
    config.Save();

    // The old mission's data go first; its result does not decide. A clock
    // to be set needs the running mission stopped too, which the erase does.
    if (!IsMemoryErased() || (set_clock && IsMissionActive())) EraseMemory(true);
    // A clock that was asked for but not set ends the command here, before the new description and
    // settings are written.
    if (set_clock && !SendClock()) return false;
    // The ident request carries both texts. Starting from the record's block sends the device name
    // in text1 back unchanged while only the description in text2 is replaced.
    tq212_ident_t ident = status->Record().ident;
    std::string description = Cp1250Bytes(form.m_description);
    memset(ident.text2, 0, sizeof ident.text2);
    // One byte less than the field is copied at most, so the last byte stays zero from the memset
    // and the text remains terminated; a longer description is cut.
    memcpy(ident.text2, description.data(), std::min(description.size(), sizeof ident.text2 - 1));
    if (!SendRecord(101, kTq212IdentCaption, ident, marshal_tq212_ident)) return false;

    // The settings go last, once the old data, the clock and the description are dealt with, and
    // their result is the result of the whole command.
    tq212_settings_t settings = form.Settings();
    return SendRecord(2, kDeviceSavingSettings, settings, marshal_tq212_settings);
}

// Asks only while the record shows an active mission; otherwise request 5 goes out without a
// question.
bool CDeviceTQ212::StopMission() {
    if (!Ready()) return false;
    if (IsMissionActive() && !Ask(kTq212StopQuestion, wxICON_QUESTION)) return false;
    return Send(5, kTq212StoppingCaption);
}

// StartMission passes true because the user has already agreed to the new mission; the menu
// command passes false and gets the question. A running mission has its own, stronger warning.
bool CDeviceTQ212::EraseMemory(bool confirmed) {
    if (!Ready()) return false;
    if (!confirmed) {
        const bool asked = IsMissionActive() ? Ask(kTq212EraseRunningQuestion, wxICON_WARNING)
                                           : Ask(kTq212EraseQuestion, wxICON_QUESTION);
        if (!asked) return false;
    }
    return Send(6, kTq212ErasingCaption);
}

// The running mission is tested before the memory, so the user is first told of the obstacle that
// has to go first. StartMission bypasses these tests and calls SendClock directly after its erase.
bool CDeviceTQ212::SetTime() {
    if (!Ready()) return false;
    if (IsMissionActive()) return Tell(kTq212ClockRefused);
    if (!IsMemoryErased()) return Tell(kTq212ClockNeedsErase);
    if (!Ask(kTq212ClockQuestion, wxICON_QUESTION)) return false;
    return SendClock();
}

bool CDeviceTQ212::SendClock() {
    // -1: the computer's time as the request reaches it.
    tq212_clock_t clock{-1, 0};
    return SendRecord(3, kTq212ClockCaption, clock, marshal_tq212_clock);
}

bool CDeviceTQ212::SetName() {
    if (!Ready()) return false;
    if (IsMissionActive()) return Tell(kTq212NameRefused);
    if (!IsMemoryErased()) return Tell(kTq212NameNeedsErase);
    const std::optional<Tq212Status> status = CopyStatus();
    if (!status) return false;
    // The whole block is taken from the record so that the description in text2 survives a change
    // of name.
    tq212_ident_t ident = status->Record().ident;
    wxString name = status->DeviceName();
    if (!AskName(name, 246)) return false;
    const std::string bytes = Cp1250Bytes(name);
    memset(ident.text1, 0, sizeof ident.text1);
    // The field was cleared just before and its last byte is never written, so the name always
    // ends in a zero.
    memcpy(ident.text1, bytes.data(), std::min(bytes.size(), sizeof ident.text1 - 1));
    return SendRecord(101, kTq212IdentCaption, ident, marshal_tq212_ident);
}

// The block is sent zeroed throughout, so the description in text2 is cleared together with the
// name, whereas SetName keeps it.
bool CDeviceTQ212::ClearName() {
    if (!Ready()) return false;
    if (IsMissionActive()) return Tell(kTq212NameRefused);
    if (!IsMemoryErased()) return Tell(kTq212NameNeedsErase);
    if (!Ask(kTq212ClearNameQuestion, wxICON_WARNING, true)) return false;
    tq212_ident_t ident{};
    return SendRecord(101, kTq212IdentCaption, ident, marshal_tq212_ident);
}

bool CDeviceTQ212::SetPassword() {
    // The current password is always typed: a remembered one does not do.
    if (!CheckCommunication() || !CheckPassword(true)) return false;
    if (IsMissionActive()) return Tell(kTq212PasswordRefused);
    if (!IsMemoryErased()) return Tell(kTq212PasswordNeedsErase);
    const std::optional<Tq212Status> status = CopyStatus();
    if (!status) return false;
    std::string typed;
    if (!AskNewPassword(status->SerialNumber(), typed)) return false;
    // The record starts zeroed and at most its size less one is copied, which keeps the
    // terminating zero.
    tq212_password_t password{};
    memcpy(password.text, typed.data(), std::min(typed.size(), sizeof password.text - 1));
    return SendRecord(102, kTq212PasswordCaption, password, marshal_tq212_password);
}

bool CDeviceTQ212::ServiceReset() {
    if (!Ready()) return false;
    if (!Ask(kTq212ServiceResetQuestion, wxICON_QUESTION)) return false;
    return Send(16, kTq212WritingCaption);
}

// The reply is unmarshalled straight into the caller's record, and the request itself lives on
// this stack frame. The record may be used only when this returns true. Being defined here, the
// template can be instantiated only in this source; Config and Service are its users.
template <typename T>
bool CDeviceTQ212::Read(uint32_t code, unsigned caption, T &record, int (*marshal)(bbuf_t *, marshal_mode_t, T *)) {
    DeviceRequest request{};
    request.code = code;
    request.answer_size = sizeof record;
    request.answer = &record;
    request.unmarshal_answer = Marshaller(marshal);
    CommandRequest command;
    command.request = &request;
    command.caption = caption;
    return RunRequest(command);
}

// A non-zero active_message is a string number to show; 0 selects the fixed text below. Config
// passes a number and Service passes 0. Both then need an erased memory as well.
bool CDeviceTQ212::ServiceAllowed(unsigned active_message) {
    if (IsMissionActive()) {
        if (active_message != 0) return Tell(active_message);
        MessageBox(Tr("Należy zatrzymać misję"), wxOK | wxICON_ERROR);
        return false;
    }
    if (!IsMemoryErased()) return Tell(kTq212EraseFirst);
    return true;
}

// Unlike the mission dialog, the two service dialogs run with the site held for as long as they
// are open; they work on a block that was read beforehand.
bool CDeviceTQ212::RunConfigDialog(Tq212ConfigForm &form) {
    return RunWithSite([&] {
        CDialogTQ212Config dialog(nullptr, form, FromCp1250(GetName()));
        return dialog.ShowModal() == wxID_OK;
    });
}

bool CDeviceTQ212::RunServiceDialog(Tq212ServiceForm &form) {
    return RunWithSite([&] {
        CDialogTQ212Service dialog(nullptr, form, FromCp1250(GetName()));
        return dialog.ShowModal() == wxID_OK;
    });
}

// The block is read with request 14, edited, and written back with 15. A failed read or a
// cancelled dialog writes nothing, so the recorder never gets the zeroed starting block.
bool CDeviceTQ212::Config() {
    if (!Ready() || !ServiceAllowed(kTq212StopFirst)) return false;
    tq212_config_t config{};
    if (!Read(14, kTq212ReadingCaption, config, marshal_tq212_config)) return false;
    const std::optional<Tq212Status> status = CopyStatus();
    // The counter is only handed to the form beside the block; without a record it is 0 and the
    // dialog still opens.
    Tq212ConfigForm form(config, status ? status->ServiceCounter() : 0);
    if (!RunConfigDialog(form)) return false;
    config = form.Config();
    return SendRecord(15, kTq212WritingCaption, config, marshal_tq212_config);
}

// The same course as Config with requests 12 and 13, and with the record's AC variant given to the
// form.
bool CDeviceTQ212::Service() {
    if (!Ready() || !ServiceAllowed(0)) return false;
    tq212_service_t service{};
    if (!Read(12, kTq212ReadingCaption, service, marshal_tq212_service)) return false;
    const std::optional<Tq212Status> status = CopyStatus();
    Tq212ServiceForm form(service, status ? status->AcVariant() : 0);
    if (!RunServiceDialog(form)) return false;
    service = form.Service();
    return SendRecord(13, kTq212WritingCaption, service, marshal_tq212_service);
}

bool CDeviceTQ212::ShowReport() {
    // The sheet keeps the log it was given while a newer one comes; no
    // password for it.
    const std::shared_ptr<CLogDataNoFile> log = m_live.Shared();
    // The local shared pointer keeps the log alive until this call returns, even if a finished
    // fetch replaces the live one meanwhile.
    return ShowRecorderReport(*this, [this] { return HasLogData(); }, *log, m_dialogs);
}

// Null without a record. The read-out works from the status copied here, not from later changes of
// the live record.
std::unique_ptr<LogReadout> CDeviceTQ212::MakeReadout(bool after_power_loss) {
    const std::optional<Tq212Status> status = CopyStatus();
    if (!status) return nullptr;
    return std::make_unique<Tq212Readout>(*status, ReadoutSiteName(*this), GetName(), after_power_loss);
}

// The read-out is handed over as a function, so the status is copied when the shared code calls it
// and not before the password check.
bool CDeviceTQ212::ReadLogTo(LogDataOpener *opener, bool after_power_loss) {
    if (!Ready()) return false;
    return ReadLogToDocument(*this, [this, after_power_loss] { return MakeReadout(after_power_loss); }, false, opener);
}

bool CDeviceTQ212::SaveLog() {
    if (!Ready()) return false;
    return SaveLogToFile(*this, [this] { return MakeReadout(false); });
}

// The last record time is the mark of what the embedded log already reflects; as long as it is
// unchanged, nothing is fetched. It starts at 0, so a recorder reporting 0 from the beginning
// causes no work.
void CDeviceTQ212::UpdateEmbeddedLog(const Tq212Status &status) {
    const auto last = static_cast<uint32_t>(status.LastRecordTime());
    if (last == m_lastRecordTime) return;
    const std::string name = Tq212EmbeddedName(status.SerialNumber());
    if (status.FirstRecordTime() > 0 && status.LogWord() > 0) {
        // Back at the next refresh while a fetch runs.
        const std::shared_ptr<LogReadout> readout =
            std::make_shared<Tq212Readout>(status, ReadoutSiteName(*this), GetName());
        // Leaves without storing the new time. If the mark is 1000, the record says 1060 and the
        // start is refused, the mark stays 1000 and the next refresh sees the difference again.
        if (!m_live.Start(*this, name, readout)) return;
    } else if (m_live.HasData()) {
        // The memory changed and holds no log: an older one would mislead.
        m_live.Reset(name);
    }
    m_lastRecordTime = last;
}

// A finished fetch is taken in first, then ended workers are cleared away, and only with none left
// is the status compared. A new fetch therefore never starts beside another worker of this device.
void CDeviceTQ212::OnRefresh() {
    m_live.TakeFinished();
    // A command's request takes the workers first.
    Workers().Reap();
    if (Workers().Count() != 0) return;
    if (const std::optional<Tq212Status> status = CopyStatus()) UpdateEmbeddedLog(*status);
}
