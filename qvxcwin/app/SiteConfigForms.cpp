/*
 * Turns the device sections of a site configuration tree into editable form values and back again,
 * without any window. SiteConfigEditor fills a DeviceTypeForm from a section, the form's steps
 * check what the user entered, Accept turns the field values into members, and Add or Update
 * writes those members into the tree. The table of type rows links the list position a user picks
 * with the kind, special version and interface kept in the tree. Tree text is CP1250 and window
 * text is wxString, so values are converted on each crossing. Init has to run after the members
 * are set, and Accept before they are written.
 */
#include "qvxcwin/app/SiteConfigForms.h"

#include <algorithm>
#include <cstring>

#include "common/cstr.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// Every model of the client's table has a row here at least; the model
// registration test names one that has none.
const std::vector<DeviceTypeRow> k_types = {
    {"TQ205", "QELTRO TQ-205", true, false, 0, 0},
    {"TQ211", "QELTRO ZI-211 (RI-208, TQ-209)", true, true, 0, 0},
    {"TQ211", N_("QELTRO ZI-211 (RI-208, TQ-209) wersja specjalna"), true, true, 1, 0},
    {"TQ212", "QELTRO TQ-212", true, true, 0, 0},
    {"TQ217", "QELTRO TQ-217 {TQ-218)", true, true, 0, 0},
    {"TQ224", "QELTRO TQ-224", false, true, 0, 0},
    {"TQ226", "QELTRO TQ-226", true, false, 0, 0},
    {"TQ231", "QELTRO TQ-231", true, true, 0, 0},
    {"TQ237", "QELTRO TQ-237", true, false, 0, 0},
    {"TQ241", "QELTRO TQ-241", true, true, 0, 0},
    {"TQ246", "QELTRO TQ-246", true, true, 0, 0},
    {"TQ251", "QELTRO TQ-251", true, true, 0, 0},
    {"TQ251v2", "QELTRO TQ-251v2", true, true, 0, 0},
    {"TQ414", "QELTRO TQ-414", true, true, 0, 0},
    {"TQ421A", "QELTRO ZO-421V", false, true, 0, 0},
    {"TQ423", "QELTRO TQ-423", true, false, 0, 0},
    {"KAPSEL_21", "QELTRO KAPSEL 21G, 21H (RI-208)", true, true, 0, 0},
    {"KAPSEL_21", "QELTRO KAPSEL 21G, 21H (Plinq)", true, true, 0, 1},
    {"KAPSEL_22", "QELTRO KAPSEL 22L (RI-208)", true, true, 0, 0},
    {"KAPSEL_22", "QELTRO KAPSEL 22L (Plinq)", true, true, 0, 1},
    {"KAPSEL_23", "QELTRO KAPSEL 23 (RI-208)", true, true, 0, 0},
    {"KAPSEL_23", "QELTRO KAPSEL 23 (Plinq)", true, true, 0, 1},
};

const char k_serial[] = "serial:";
const char k_usb[] = "usb:";
const char k_special_key[] = "tq211_special";

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// The names are copied out before the caller goes on, so a loop over the result does not depend on
// the tree's iterator.
std::vector<std::string> device_sections(cfg_tree_t *tree) {
    std::vector<std::string> sections;
    cfg_iter_t iter;
    if (cfg_section_first(tree, "device", &iter))
        while (const char *section = cfg_section_next(tree, &iter)) sections.emplace_back(section);
    return sections;
}

// A missing key and an empty value both come back as an empty string; has_value tells them apart.
std::string device_value(cfg_tree_t *tree, const std::string &section, const char *key) {
    const char *value = cfg_get_v(tree, key, "device", section.c_str(), nullptr);
    return value != nullptr ? value : std::string();
}

bool has_value(cfg_tree_t *tree, const std::string &section, const char *key) {
    return cfg_get_v(tree, key, "device", section.c_str(), nullptr) != nullptr;
}

// Write deletes keys while it walks this list, which works because the list is a copy and no
// iterator is open by then.
std::vector<std::string> keys_of(cfg_tree_t *tree, const std::string &path) {
    std::vector<std::string> keys;
    cfg_iter_t iter;
    if (cfg_key_first(tree, path.c_str(), &iter))
        while (const char *key = cfg_key_next(tree, &iter)) keys.emplace_back(key);
    return keys;
}

// The keys that Write sets from the form's members. Both the way into m_extra and the way out of
// it skip them, so an extra key can't override a member.
bool own_key(const std::string &key) {
    return key == "name" || key == "type" || key == "path" || key == "interface" || key == k_special_key;
}

}  // namespace

const std::vector<DeviceTypeRow> &DeviceTypeRows() { return k_types; }

wxString DeviceTypeHint(int row) {
    if (row < 0 || static_cast<size_t>(row) >= k_types.size()) return wxString();
    const DeviceTypeRow &r = k_types[static_cast<size_t>(row)];
    // A button logger's RI-208 rows talk to the maker's reader, which
    // answers a handshake first; a bare line master never does, and the
    // device stays "not connected".
    if (starts_with(r.kind, "KAPSEL_") && r.interface == 0) return LoadString(k_string_ri208_hint);
    return wxString();
}

// All three values must match: "KAPSEL_21" with interface 1 gives row 17 and with interface 0 row
// 16, while "TQ212" with interface 1 gives -1 because no such row exists.
int FindDeviceTypeRow(const std::string &kind, int special, int interface) {
    for (size_t i = 0; i < k_types.size(); i++)
        if (kind == k_types[i].kind && special == k_types[i].special && interface == k_types[i].interface)
            return static_cast<int>(i);
    return -1;
}

// Each step returns nothing to pass, or an error that names the field at fault. Accept relies on
// all three: it looks neither for a missing connection nor at the result of the port's conversion.
DeviceTypeForm::DeviceTypeForm() {
    cfg_zero(&m_extra);
    cfg_init(&m_extra);
    SetValue(kType, -1);
    SetValue(kConnection, kNone);
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        if (m.Value(kType) >= 0) return std::nullopt;
        return FormError{1277, {}, kType, wxICON_ERROR};
    });
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        if (m.Value(kConnection) != kNone) return std::nullopt;
        return FormError{1773, {}, kConnection, wxICON_ERROR};
    });
    // A port matters only for a serial connection. It is tested as the bare name PortName yields,
    // the same text Accept stores, so a name that CP1250 can't hold is refused here.
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        if (m.Value(kConnection) != kSerial) return std::nullopt;
        const wxString port = PortName(m.Text(kPort));
        if (port.empty()) return FormError{1312, {}, kPort, wxICON_ERROR};
        std::string bytes;
        FormError error{0, {}, kPort, wxICON_ERROR};
        if (!ToCp1250(port, bytes, &error.text)) return error;
        return std::nullopt;
    });
}

DeviceTypeForm::~DeviceTypeForm() { cfg_free(&m_extra); }

// Reads the members, so they must be set first. The original type is remembered for Accept's
// decision about the name. A "serial:" or "usb:" path decides the connection; with another path or
// none, m_nConnection does. The connection is set before ApplyTypeRules, which starts from it.
void DeviceTypeForm::Init() {
    if (m_nInterface < 0) m_nInterface = 0;
    m_strOriginalType = m_strType;
    int connection = m_nConnection;
    if (starts_with(m_strPath, k_serial)) {
        SetText(kPort, FromCp1250(m_strPath.substr(strlen(k_serial))));
        connection = kSerial;
    } else if (starts_with(m_strPath, k_usb)) {
        connection = kUsb;
    }
    SetValue(kConnection, connection);
    const int row = FindDeviceTypeRow(m_strType, m_nSpecial, m_nInterface);
    SetValue(kType, row);
    ApplyTypeRules(row);
}

// A row with one kind of connection forces that kind; a row with both keeps the present choice,
// even kNone. For TQ205, which is USB only, a serial choice first becomes kNone and then kUsb.
// Without a valid row the choice stays as it is.
void DeviceTypeForm::ApplyTypeRules(int row) {
    if (row < 0 || row >= static_cast<int>(k_types.size())) return;
    const DeviceTypeRow &type = k_types[static_cast<size_t>(row)];
    long connection = Value(kConnection);
    if (!type.serial && connection == kSerial) connection = kNone;
    if (!type.usb && connection == kUsb) connection = kNone;
    if (type.serial && !type.usb) connection = kSerial;
    if (type.usb && !type.serial) connection = kUsb;
    SetValue(kConnection, connection);
}

// The extra keys were read for the former type. Clearing them here makes the next Write drop them
// from the section.
void DeviceTypeForm::OnTypeChanged(int row) {
    cfg_clear(&m_extra);
    SetValue(kType, row);
    ApplyTypeRules(row);
}

DeviceTypeForm::Choices DeviceTypeForm::CurrentChoices() const {
    Choices choices;
    const long row = Value(kType);
    if (row < 0 || row >= static_cast<long>(k_types.size())) return choices;
    const DeviceTypeRow &type = k_types[static_cast<size_t>(row)];
    choices.serial_enabled = type.serial;
    choices.usb_enabled = type.usb;
    choices.ports_enabled = type.serial && Value(kConnection) == kSerial;
    return choices;
}

// Takes the choice as given, without the type's rules; CurrentChoices reports which choices the
// type allows.
void DeviceTypeForm::ChooseConnection(int connection) { SetValue(kConnection, connection); }

// Names are unique in m_ports: a second call for a name replaces its text in place. An empty name
// is ignored, so a bare "serial:" path adds no entry.
void DeviceTypeForm::SetPort(const wxString &name, const wxString &text) {
    if (name.empty()) return;
    const wxString shown = text.empty() ? name : text;
    for (auto &port : m_ports) {
        if (port.first == name) {
            port.second = shown;
            return;
        }
    }
    m_ports.emplace_back(name, shown);
}

void DeviceTypeForm::ClearPorts() { m_ports.clear(); }

void DeviceTypeForm::MarkConfiguredPorts() {
    if (m_pConfig == nullptr) return;
    for (const std::string &section : device_sections(m_pConfig)) {
        const std::string path = device_value(m_pConfig, section, "path");
        if (starts_with(path, k_serial)) SetPort(FromCp1250(path.substr(strlen(k_serial))));
    }
}

void DeviceTypeForm::ReadPorts(const char *text) {
    if (text == nullptr) return;
    // Only whole lines: a list cut by its buffer loses its last port, not
    // a piece of it.
    for (const char *line = text; const char *end = strchr(line, '\n'); line = end + 1) {
        std::string bytes(line, static_cast<size_t>(end - line));
        if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
        if (bytes.empty()) continue;
        // The first colon splits the line, so a description may hold colons itself:
        // "/dev/ttyS0:a:b" is shown as "/dev/ttyS0 (a:b)". A line that starts with a colon has no
        // name and SetPort drops it.
        const size_t colon = bytes.find(':');
        if (colon == std::string::npos) {
            SetPort(FromCp1250(bytes));
            continue;
        }
        const wxString name = FromCp1250(bytes.substr(0, colon));
        SetPort(name, name + " (" + FromCp1250(bytes.substr(colon + 1)) + ")");
    }
}

// Sorts a copy, so m_ports keeps its order. The choice is matched by port name and not by shown
// text, since the text may carry a description.
DeviceTypeForm::PortList DeviceTypeForm::FillPortList() const {
    std::vector<std::pair<wxString, wxString>> ports = m_ports;
    std::stable_sort(ports.begin(), ports.end(), [](const auto &a, const auto &b) {
        return cstr_compare_natural(a.first.utf8_str(), b.first.utf8_str(), nullptr) < 0;
    });
    PortList list;
    const wxString chosen = PortName(Text(kPort));
    for (const auto &port : ports) {
        if (list.selected < 0 && !chosen.empty() && port.first == chosen)
            list.selected = static_cast<int>(list.texts.size());
        list.texts.push_back(port.second);
    }
    // An unlisted port goes behind the sorted ones, with its text as typed. With two ports known
    // and a third one typed, the list has 3 texts and selected is 2.
    if (list.selected < 0 && !Text(kPort).empty()) {
        list.selected = static_cast<int>(list.texts.size());
        list.texts.push_back(Text(kPort));
    }
    return list;
}

// " serial: /dev/ttyS0 (x)" is cut to " serial: /dev/ttyS0", trimmed so that the prefix stands in
// front, and then stripped of it. The last trim removes the blank that followed the prefix,
// leaving "/dev/ttyS0".
wxString DeviceTypeForm::PortName(const wxString &text) {
    wxString name = text;
    const int cut = name.Find(" (");
    if (cut > 0) name.Truncate(static_cast<size_t>(cut));
    name.Trim(true).Trim(false);
    if (name.StartsWith(k_serial)) name = name.Mid(strlen(k_serial));
    return name.Trim(false);
}

// Call it only after the steps passed: any connection other than kUsb is stored as serial here.
// Without a valid row the members stay unchanged.
void DeviceTypeForm::Accept() {
    const long row = Value(kType);
    if (row < 0 || row >= static_cast<long>(k_types.size())) return;
    const DeviceTypeRow &type = k_types[static_cast<size_t>(row)];
    m_nInterface = type.interface;
    m_nSpecial = type.special;
    m_strType = type.kind;
    // Window selections are kept by the name: an edited device keeps it
    // while its kind stays.
    const bool keep = !m_strSection.empty() && !m_strName.empty() && m_strType == m_strOriginalType;
    if (!keep) {
        m_strName = m_strType;
        const std::vector<std::string> sections =
            m_pConfig != nullptr ? device_sections(m_pConfig) : std::vector<std::string>();
        // With "TQ212" and "TQ212_2" used by other devices, the first two rounds find the name
        // taken and the third accepts "TQ212_3". The edited section doesn't count against itself.
        // Without a configuration the section list is empty, so the kind name is accepted at once
        // and m_pConfig is never read.
        for (int number = 2;; number++) {
            bool taken = false;
            for (const std::string &section : sections)
                if (section != m_strSection && device_value(m_pConfig, section, "name") == m_strName) taken = true;
            if (!taken) break;
            m_strName = m_strType + "_" + std::to_string(number);
        }
    }
    if (Value(kConnection) == kUsb) {
        m_strPath = k_usb;
        m_nConnection = kUsb;
        return;
    }
    std::string port;
    ToCp1250(PortName(Text(kPort)), port, nullptr);
    m_strPath = k_serial + port;
    m_nConnection = kSerial;
}

// Compares m_strPath and m_nConnection, which Accept sets, so it belongs after Accept. For a new
// device m_strSection is empty and each section counts.
int DeviceTypeForm::Conflicts() const {
    // A USB path names its device by what it reports, so two of them never
    // share a line; only serial ports can be claimed twice.
    if (m_pConfig == nullptr || m_nConnection != kSerial) return 0;
    int count = 0;
    for (const std::string &section : device_sections(m_pConfig))
        if (section != m_strSection && has_value(m_pConfig, section, "path") &&
            device_value(m_pConfig, section, "path") == m_strPath)
            count++;
    return count;
}

AutoConfigForm::AutoConfigForm() {
    SetText(kCount, "1");
    AddWholeRange(-1, kCount, 1, 255);
}

// The range is checked before the narrowing, so 300 gives 0 and not the 44 a plain cast to uint8_t
// would leave. 0 therefore means there is no usable count.
uint8_t AutoConfigForm::Count() const {
    long count = 0;
    Text(kCount).Trim(true).Trim(false).ToLong(&count);
    return count >= 1 && count <= 255 ? static_cast<uint8_t>(count) : 0;
}

// A section without a name, type or path still gets its row, since missing values read as empty
// text.
std::vector<SiteConfigEditor::Row> SiteConfigEditor::Rows() const {
    std::vector<Row> rows;
    for (const std::string &section : device_sections(m_tree)) {
        Row row;
        row.section = section;
        row.name = FromCp1250(device_value(m_tree, section, "name"));
        row.type = FromCp1250(device_value(m_tree, section, "type"));
        row.port = FormatSiteAddress(FromCp1250(device_value(m_tree, section, "path")));
        rows.push_back(row);
    }
    return rows;
}

// The empty section name marks the device as new, which makes Accept choose a fresh name. Type,
// path, connection and extra keys are not reset here; Init works from what the form holds.
void SiteConfigEditor::PrepareAdd(DeviceTypeForm &form) const {
    form.m_pConfig = m_tree;
    form.m_strSection.clear();
    form.MarkConfiguredPorts();
    form.Init();
}

// Init comes last because it looks up the row from the type, special version and interface read
// here.
void SiteConfigEditor::PrepareEdit(const std::string &section, DeviceTypeForm &form) const {
    form.m_pConfig = m_tree;
    form.m_strSection = section;
    form.m_strName = device_value(m_tree, section, "name");
    form.m_strType = device_value(m_tree, section, "type");
    form.m_strPath = device_value(m_tree, section, "path");
    const std::string path = "device/" + section;
    form.m_nInterface = cfg_get_int(m_tree, path.c_str(), "interface", 0);
    // The rows of the other kinds all have special 0, so a stray key in such a section must not
    // reach the lookup, which would then find no row.
    form.m_nSpecial = form.m_strType == "TQ211" ? cfg_get_int(m_tree, path.c_str(), k_special_key, 0) : 0;
    // Clearing first keeps a previously edited device's keys out of this one. The rest are kept at
    // the root of m_extra, where Write picks them up, so keys the form doesn't know survive an
    // edit.
    cfg_clear(&form.m_extra);
    for (const std::string &key : keys_of(m_tree, path))
        if (!own_key(key)) cfg_set(&form.m_extra, "", key.c_str(), cfg_get(m_tree, path.c_str(), key.c_str()));
    form.MarkConfiguredPorts();
    form.Init();
}

// With now_seconds 1000 and sections 1000 and 1001 present, the new one is "1002". A time of zero
// or less starts at 1.
std::string SiteConfigEditor::Add(const DeviceTypeForm &form, int64_t now_seconds) {
    // Two devices added within a second get numbers of their own.
    int64_t number = now_seconds > 0 ? now_seconds : 1;
    std::string section;
    for (;; number++) {
        section = std::to_string(number);
        if (cfg_node_find(m_tree, nullptr, ("device/" + section).c_str()) == nullptr) break;
    }
    Write("device/" + section, form);
    return section;
}

void SiteConfigEditor::Update(const std::string &section, const DeviceTypeForm &form) {
    Write("device/" + section, form);
}

// The old keys must go before the new ones are set. This is also how the special key disappears
// when a TQ211 becomes another type, as it is written for that type alone.
void SiteConfigEditor::Write(const std::string &path, const DeviceTypeForm &form) {
    // Keys that are neither written below nor extra ones (a changed type
    // dropped them) go; subsections stay.
    for (const std::string &key : keys_of(m_tree, path)) cfg_key_delete(m_tree, path.c_str(), key.c_str());
    cfg_set(m_tree, path.c_str(), "name", form.m_strName.c_str());
    cfg_set(m_tree, path.c_str(), "type", form.m_strType.c_str());
    cfg_set(m_tree, path.c_str(), "path", form.m_strPath.c_str());
    cfg_set_int(m_tree, path.c_str(), "interface", form.m_nInterface);
    if (form.m_strType == "TQ211") cfg_set_int(m_tree, path.c_str(), k_special_key, form.m_nSpecial);
    // The cast is there for the tree functions, which are given a non-const tree; m_extra is only
    // read here.
    auto *extra = const_cast<cfg_tree_t *>(&form.m_extra);
    for (const std::string &key : keys_of(extra, ""))
        if (!own_key(key)) cfg_set(m_tree, path.c_str(), key.c_str(), cfg_get(extra, "", key.c_str()));
}

bool SiteConfigEditor::Remove(const std::string &section) {
    return cfg_section_delete(m_tree, ("device/" + section).c_str());
}

// The scan must be a tree of its own: the device sections of m_tree are deleted before the scan is
// read. Only name, type, path and interface are carried over, and other keys of a scanned section
// are left behind.
void SiteConfigEditor::ReplaceDevices(cfg_tree_t *scan) {
    cfg_section_delete(m_tree, "device");
    for (const std::string &section : device_sections(scan)) {
        const std::string path = "device/" + section;
        cfg_section_create(m_tree, path.c_str());
        // A key the scan lacks stays absent instead of becoming empty, whereas interface is always
        // written, as 0 when missing.
        for (const char *key : {"name", "type", "path"})
            if (const char *value = cfg_get(scan, path.c_str(), key)) cfg_set(m_tree, path.c_str(), key, value);
        cfg_set_int(m_tree, path.c_str(), "interface", cfg_get_int(scan, path.c_str(), "interface", 0));
    }
}

void SiteConfigEditor::Finish() {
    cfg_set(m_tree, "site", "name", "logger");
    cfg_set(m_tree, "site", "auto-alias", "1");
}

wxString SiteConfigEditor::NameOf(const std::string &section) const {
    return FromCp1250(device_value(m_tree, section, "name"));
}
