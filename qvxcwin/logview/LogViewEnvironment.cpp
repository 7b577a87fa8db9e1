/*
 * Supplies the log-data windows with formatting options, string-table texts, configuration and
 * error boxes. Each request looks at the format options in force: when they are a ClientConfig,
 * its constants, tree and saving are used, otherwise defaults and a tree held in memory. An
 * environment set from outside takes the place of the built-in one for callers of
 * GetLogViewEnvironment. The text functions are handed to the log-data code as plain pointers
 * inside LogDataOptions, so they depend on no environment object.
 */
#include "qvxcwin/logview/LogViewEnvironment.h"

#include <wx/defs.h>

#include <map>
#include <mutex>

#include "common/err.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/logdata/DateTimeTexts.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

const char *LogViewText(int id) {
    static std::mutex lock;
    static std::map<int, std::string> texts;
    std::lock_guard<std::mutex> guard(lock);
    auto it = texts.find(id);
    if (it == texts.end()) {
        std::string text;
        // A text that cannot be converted is stored as empty, so it is tried once and then gives
        // nullptr like a missing one.
        if (!ToCp1250(LoadString(static_cast<unsigned>(id)), text, nullptr)) text.clear();
        it = texts.emplace(id, std::move(text)).first;
    }
    // The pointer stays valid after the lock is released: entries are never changed or erased, and
    // a map does not move them when others are added.
    return it->second.empty() ? nullptr : it->second.c_str();
}

std::string LogViewDateTimeText(int64_t time) {
    TextBuf buf;
    FormatDateTimeBuf(buf, time);
    // The one text of a time the helpers cannot convert.
    if (buf[0] == '?' && buf[1] == '\0') return "????.??.?? ??:??:??";
    return buf;
}

namespace {

// The options' form in halves, for the texts of a table's many rows.
class ProgramDateTimeForm : public DateTimeForm {
public:
    bool Date(const struct tm &fields, std::string *out) const override { return FormatDateHalf(fields, out); }
    bool Time(const struct tm &fields, std::string *out) const override { return FormatTimeHalf(fields, out); }
};

}  // namespace

const DateTimeForm &LogViewDateTimeForm() {
    static const ProgramDateTimeForm form;
    return form;
}

LogViewEnvironment::LogViewEnvironment() { cfg_init(&m_tree); }

LogViewEnvironment::~LogViewEnvironment() { cfg_free(&m_tree); }

namespace {

// The program's options when it has read them.
ClientConfig *ProgramConfig() {
    // The cast gives nullptr when the options in force are of another class, so each caller needs
    // its own default. Const is dropped because the tree and Save need an object that can be
    // changed.
    return dynamic_cast<ClientConfig *>(const_cast<FormatOptions *>(&GetFormatOptions()));
}

}  // namespace

LogDataOptions LogViewEnvironment::DataOptions() const {
    LogDataOptions o;
    const FormatOptions &format = GetFormatOptions();
    o.decimal_separator = format.DecimalSeparator();
    // Constants the options have not read yet stay at their defaults.
    const ClientConfig *config = ProgramConfig();
    // The two constants are taken as a pair: if either is not above zero, both defaults stay, so
    // values from different sources are not mixed.
    if (config != nullptr && config->m_mktActivationEnergy > 0 && config->m_mktGasConstant > 0) {
        o.mkt_activation_energy = config->m_mktActivationEnergy;
        o.mkt_gas_constant = config->m_mktGasConstant;
    }
    // The fixed form is made by the log-data code itself, faster.
    const int form = format.DateFormat();
    // The whole text and its halves are set under the same condition, so both follow the same
    // form.
    o.date_time_text = form == 0 || form == 1 ? LogViewDateTimeText : nullptr;
    o.date_time_form = form == 0 || form == 1 ? &LogViewDateTimeForm() : nullptr;
    o.text = LogViewText;
    return o;
}

int LogViewEnvironment::ListSeparator() const {
    const ClientConfig *config = ProgramConfig();
    return config != nullptr ? config->m_listSeparator : 0;
}

cfg_tree_t *LogViewEnvironment::ConfigTree() {
    ClientConfig *config = ProgramConfig();
    return config != nullptr ? config->tree() : &m_tree;
}

int LogViewEnvironment::SaveConfig() {
    ClientConfig *config = ProgramConfig();
    // The tree in memory has no file behind it, so there is nothing to write and the answer is
    // success.
    return config != nullptr ? config->Save() : 0;
}

void LogViewEnvironment::ShowError(uint32_t code, const wxString &message, wxWindow *parent) {
    char text[256];
    err_text(nullptr, static_cast<int>(code), text, sizeof text);
    wxString details = LoadString(1015);
    // The number goes in before the text, so a "%u" inside the error text is not replaced.
    details.Replace("%u", wxString::Format("%u", code), false);
    details.Replace("%s", FromCp1250(text), false);
    MessageBox(message + "\n\n" + details, wxOK | wxICON_ERROR, parent);
}

void ShowLogDataMessage(const LogDataMessage &message, wxWindow *parent) {
    if (message.error_text)
        GetLogViewEnvironment().ShowError(static_cast<uint32_t>(message.code), LogDataMessageText(message), parent);
    else
        MessageBox(LogDataMessageText(message), wxOK | wxICON_ERROR, parent);
}

namespace {

LogViewEnvironment &fallback() {
    // Made at the first use, so it costs nothing while another environment is set.
    static LogViewEnvironment environment;
    return environment;
}

LogViewEnvironment *g_environment = nullptr;

}  // namespace

LogViewEnvironment &GetLogViewEnvironment() { return g_environment != nullptr ? *g_environment : fallback(); }

// Only the pointer is kept: the caller owns the environment and must set nullptr before destroying
// it.
void SetLogViewEnvironment(LogViewEnvironment *environment) { g_environment = environment; }
