/*
 * Connects the log data code to the client program: it supplies options from the client
 * configuration along with callbacks for texts and dates, and turns log data messages into text
 * for the user. The callbacks return CP1250 bytes, while messages and names are turned into
 * wxString for display.
 */
#include "qvxcwin/logview/LogDataHost.h"

#include <map>

#include <wx/strconv.h>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/app/MainWindow.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The string table's texts in CP1250, kept for the program's run (the log
// data keeps pointers to them).
const char *table_text(int id) {
    // Map entries don't move when others are added, so the pointers handed out stay valid. A text
    // that is empty or doesn't fit CP1250 gives null and is not stored, so the next call tries it
    // again.
    static std::map<int, std::string> texts;
    auto it = texts.find(id);
    if (it == texts.end()) {
        std::string bytes;
        wxString text = LoadString(static_cast<unsigned>(id));
        if (text.empty() || !ToCp1250(text, bytes, nullptr)) return nullptr;
        it = texts.emplace(id, std::move(bytes)).first;
    }
    return it->second.c_str();
}

// Dates in the log data's texts follow the client options too.
std::string date_time_text(int64_t time) {
    wxString text;
    FormatDateTime(text, time, true);
    std::string bytes;
    ToCp1250(text, bytes, nullptr);
    return bytes;
}

}  // namespace

LogDataOptions CurrentLogDataOptions() {
    const ClientConfig &config = GetClientConfig();
    LogDataOptions options;
    // Unset values (0, or not above 0 for the two constants) leave the defaults of LogDataOptions
    // in force.
    if (config.GetDecimalSeparator() != 0) options.decimal_separator = config.GetDecimalSeparator();
    if (config.m_mktActivationEnergy > 0) options.mkt_activation_energy = config.m_mktActivationEnergy;
    if (config.m_mktGasConstant > 0) options.mkt_gas_constant = config.m_mktGasConstant;
    options.text = table_text;
    options.date_time_text = date_time_text;
    return options;
}

wxString NameText(const std::string &name) {
    // The strict converter yields an empty string for bytes that are not valid UTF-8, and such
    // names are then read as CP1250.
    wxString text(name.c_str(), wxMBConvStrictUTF8());
    if (text.empty() && !name.empty()) return FromCp1250(name);
    return text;
}

wxString LogDataMessageText(const LogDataMessage &message) {
    wxString format = LoadString(static_cast<unsigned>(message.id));
    wxString text;
    size_t next = 0;
    // Only the format is scanned, so a % inside an argument is kept as it is. With the argument A,
    // "%s: 100%%" becomes "A: 100%"; a %s with no argument left adds nothing.
    for (size_t i = 0; i < format.length(); i++) {
        if (format[i] == '%' && i + 1 < format.length() && format[i + 1] == 's') {
            if (next < message.args.size()) text << NameText(message.args[next++]);
            i++;
        } else if (format[i] == '%' && i + 1 < format.length() && format[i + 1] == '%') {
            text << '%';
            i++;
        } else {
            text << format[i];
        }
    }
    return text;
}

void ShowLogDataMessage(const LogDataMessage &message) {
    wxString text = LogDataMessageText(message);
    if (message.error_text) {
        ShowErrorText(static_cast<uint32_t>(message.code), &text);
        return;
    }
    MessageBox(text, wxOK | wxICON_ERROR, MainWindow());
}
