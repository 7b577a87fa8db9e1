/*
 * Holds the settings tree and keeps the user options as plain members, so that frequent readers
 * need no lookup or parsing. Load reads the file into the tree and ReadOptions fills the members
 * from it; changed members reach the tree again through WriteOptions, which Save calls before it
 * writes the file. Load has to come before Save, because it sets the path. One table drives both
 * the reading and the writing of the whole-number options; the separator and the two doubles are
 * handled beside it.
 */
#include "qvxcwin/app/ClientConfig.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "common/err.h"
#include "common/sys.h"
#include "qvxcwin/app/DamagedSettings.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/controls/NumberText.h"

namespace {

// Shared by the whole process; SetDecimalSeparator calls it when the configured separator is 0.
char (*g_system_separator)() = sys_decimal_separator;

// atoi's reading: leading blanks, a sign, digits up to the first other
// character; 0 when there are none.
int32_t leading_int(const char *text) {
    if (text == nullptr) return 0;
    while (*text == ' ' || *text == '\t') text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    // The 64-bit value cannot overflow, as the loop stops once it passes INT32_MAX. Numbers out of
    // range are clamped: "99999999999" gives 2147483647, and with a minus sign -2147483648.
    int64_t value = 0;
    while (*text >= '0' && *text <= '9' && value <= INT32_MAX) value = value * 10 + (*text++ - '0');
    if (value > INT32_MAX) value = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    return static_cast<int32_t>(negative ? -value : value);
}

// strtod's reading with a point, whatever the process locale.
double leading_double(const char *text) {
    if (text == nullptr) return 0;
    while (*text == ' ' || *text == '\t') text++;
    // from_chars accepts a minus sign but no plus, so the plus is skipped here. When it finds no
    // number, or one out of range, value keeps its 0.
    if (*text == '+') text++;
    double value = 0;
    std::from_chars(text, text + strlen(text), value);
    return value;
}

// One row serves both directions: ReadOptions checks the text against min and max, and
// WriteOptions writes the member back under the same section and key.
struct IntOption {
    const char *section;
    const char *key;
    int32_t ClientConfig::*member;
    int32_t def, min, max;
};

// In the order they are written.
const IntOption k_int_options[] = {
    {"options/format", "list-separator", &ClientConfig::m_listSeparator, 0, 0, 2},
    {"options/format", "date-format", &ClientConfig::m_dateFormat, 0, 0, 2},
    {"options/format", "time-format", &ClientConfig::m_timeFormat, 0, 0, 1},
    {"options/graph", "auto-range-margin", &ClientConfig::m_autoRangeMargin, 50, 0, 1000},
    {"options/graph", "draw_point", &ClientConfig::m_drawPoint, 60, 0, 1440},
    {"options/graph", "line_width", &ClientConfig::m_lineWidth, 2, 1, 20},
    {"options/graph", "bk-color", &ClientConfig::m_bkColor, 0, 0, 0xFFFFFF},
    {"options/graph", "fg-color", &ClientConfig::m_fgColor, 0xFFFFFF, 0, 0xFFFFFF},
    {"options/graph", "legend", &ClientConfig::m_legend, 1, 0, 1},
    {"options/graph", "min-max", &ClientConfig::m_minMax, 1, 0, 1},
    {"options/graph", "grid-x", &ClientConfig::m_gridX, 1, 0, 1},
    {"options/graph", "grid-y", &ClientConfig::m_gridY, 1, 0, 1},
};

// In kJ against J the two defaults have a ratio of 10000 K: 83144.621 / 8.3144621.
constexpr double k_default_gas = 8.3144621;
constexpr double k_default_activation = 83.144621;

// Comparisons with NaN are false, so both checks refuse it as well.
bool valid_gas(double v) { return v > 0 && v < 100; }
bool valid_activation(double v) { return v >= 42 && v <= 125; }

}  // namespace

bool IsValidDecimalSeparator(int32_t value) { return value == 0 || (value > 32 && value < 127); }

CConfigTree::CConfigTree() { cfg_init(&m_tree); }

// Copying is deleted in the header, so the tree is freed exactly once.
CConfigTree::~CConfigTree() { cfg_free(&m_tree); }

int32_t CConfigTree::GetInt(const char *path, const char *key, int32_t def) const {
    const char *text = cfg_get(&m_tree, path, key);
    return text != nullptr ? leading_int(text) : def;
}

// The default stands first because the pieces of the section name have to follow key as variable
// arguments, up to the closing nullptr.
int32_t CConfigTree::GetIntAt(int32_t def, const char *key, ...) const {
    va_list pieces;
    va_start(pieces, key);
    const char *text = cfg_get_va(&m_tree, key, pieces);
    va_end(pieces);
    return text != nullptr ? leading_int(text) : def;
}

double CConfigTree::GetDouble(const char *path, const char *key, double def) const {
    const char *text = cfg_get(&m_tree, path, key);
    return text != nullptr ? leading_double(text) : def;
}

const char *CConfigTree::GetStringAt(const char *key, ...) const {
    va_list pieces;
    va_start(pieces, key);
    const char *text = cfg_get_va(&m_tree, key, pieces);
    va_end(pieces);
    return text;
}

int CConfigTree::SetInt(const char *path, const char *key, int32_t value) {
    char text[16];
    // The longest value, "-2147483648", has 11 characters, so it fits and the byte at end is free
    // for the terminator.
    auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
    *end = 0;
    return cfg_set(&m_tree, path, key, text);
}

int CConfigTree::SetDouble(const char *path, const char *key, double value) {
    std::string text = FormatFixed(value, 10);
    // An empty text means there is no number to store; the tree then keeps its old value.
    if (text.empty()) return ERR_INVALID_PARAMETER;
    return cfg_set(&m_tree, path, key, text.c_str());
}

ClientConfig::ClientConfig() = default;

void ClientConfig::SetSystemSeparatorSource(char (*source)()) {
    g_system_separator = source != nullptr ? source : sys_decimal_separator;
}

// Both forms are kept: the configured one for saving, the resolved one for use. With c = 0 the
// locale is asked now, and a later change of it shows only after another call.
void ClientConfig::SetDecimalSeparator(char c) {
    m_decimal_configured = c;
    m_decimal = c != 0 ? c : g_system_separator();
}

// On the last return the options are not read, so the members stay as they were before the call.
int ClientConfig::Load(const std::string &folder) {
    m_path = folder + "/qvxc.cfg";
    int rc = cfg_load(tree(), m_path.c_str());
    if (rc == 0 || rc == ERR_FILE_NOT_FOUND) {
        ReadOptions();
        return 0;
    }
    // A damaged file is kept for the user to look at, and the program
    // starts as on a first start; the next save writes a new one.
    std::string aside;
    // Only damaged contents are moved away. If the move fails, the load fails too, with the
    // reader's code and not that of the move.
    if (IsDamagedSettings(rc) && KeepDamagedFileAside(m_path, &aside) == 0) {
        const wxString text = DamagedSettingsText(m_path, aside);
        ShowErrorText(static_cast<uint32_t>(rc), &text);
        ReadOptions();
        return 0;
    }
    const wxString text = UnreadableSettingsText(m_path);
    ShowErrorText(static_cast<uint32_t>(rc), &text);
    return rc;
}

// Each option is read on its own: a value that is missing, not a number or
// out of its range takes its default, and the others keep theirs.
void ClientConfig::ReadOptions() {
    long separator = 0;
    const char *text = cfg_get(tree(), "options/format", "dec-separator");
    // The null test has to come first, since a string_view cannot be made from a null pointer.
    if (text == nullptr || !ParseWhole(std::string_view(text), separator) ||
        !IsValidDecimalSeparator(static_cast<int32_t>(separator)))
        separator = 0;
    SetDecimalSeparator(static_cast<char>(separator));

    for (const IntOption &o : k_int_options) {
        long v = 0;
        text = cfg_get(tree(), o.section, o.key);
        // A value out of range is not clamped: an "auto-range-margin" of 1001 becomes the default
        // 50, not 1000.
        bool ok = text != nullptr && ParseWhole(std::string_view(text), v) && v >= o.min && v <= o.max;
        this->*o.member = ok ? static_cast<int32_t>(v) : o.def;
    }
    double d = 0;
    text = cfg_get(tree(), "mkt", "activation_energy");
    m_mktActivationEnergy =
        text != nullptr && ParseDecimal(std::string_view(text), d) && valid_activation(d) ? d : k_default_activation;
    text = cfg_get(tree(), "mkt", "gas_constant");
    m_mktGasConstant = text != nullptr && ParseDecimal(std::string_view(text), d) && valid_gas(d) ? d : k_default_gas;
}

void ClientConfig::WriteOptions() {
    // The configured value is written, not the one in force, so a 0 stays 0 and the next start
    // follows the locale again.
    SetInt("options/format", "dec-separator", static_cast<unsigned char>(m_decimal_configured));
    for (const IntOption &o : k_int_options) SetInt(o.section, o.key, this->*o.member);
    SetDouble("mkt", "activation_energy", m_mktActivationEnergy);
    SetDouble("mkt", "gas_constant", m_mktGasConstant);
}

int ClientConfig::Save() {
    // The members have to be in the tree before it is asked whether it was modified, or a changed
    // option would not be noticed.
    WriteOptions();
    if (!cfg_is_modified(tree())) return 0;
    int rc = cfg_save(tree(), m_path.c_str());
    if (rc != 0) ShowErrorMessage(static_cast<uint32_t>(rc), 5090);
    return rc;
}
