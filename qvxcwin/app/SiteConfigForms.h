// What the site configuration dialogs do to a site configuration tree,
// without windows: the device list and its edits (dialog 254), the choice
// of one device's type and connection (dialog 277) and the number of
// devices of an automatic configuration (dialog 311).
//
// Serial ports are named by their devices ("/dev/ttyUSB0", a simulator's
// "/dev/pts/5", "/dev/serial/by-id/..."): the port list holds the ports
// the server reports, the ports other devices use and a typed path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/cfg_tree.h"
#include "qvxcwin/controls/FormModel.h"

struct DeviceTypeRow {
    const char *kind;   // kind name
    const char *title;  // shown in the type list
    bool usb;
    bool serial;
    int special;  // the TQ211's special version
    int interface;  // 1 for the Plinq rows
};

// The 22 rows in the order of the type list.
const std::vector<DeviceTypeRow> &DeviceTypeRows();
// What the type list cannot say of a row (-1: none): the reader a type
// needs and the row to choose without it; empty for most rows.
wxString DeviceTypeHint(int row);
// The row of the kind (exact), special version and interface; -1 for none.
int FindDeviceTypeRow(const std::string &kind, int special, int interface);

// The device type and connection of one device.
class DeviceTypeForm : public FormModel {
public:
    enum Field {
        kType = 1680,        // value: the type row, -1 for none
        kPort = 1679,        // text: the chosen port as shown or typed
        kConnection = 2273,  // value: kSerial, kUsb or kNone
    };
    enum Connection { kNone = -1, kSerial = 0, kUsb = 1 };

    DeviceTypeForm();
    ~DeviceTypeForm() override;
    DeviceTypeForm(const DeviceTypeForm &) = delete;
    DeviceTypeForm &operator=(const DeviceTypeForm &) = delete;

    // The value editor's members: set by the caller, read back after OK.
    int m_nInterface = 0;
    int m_nConnection = kNone;
    int m_nSpecial = 0;
    std::string m_strName;  // CP1250, as in the tree
    std::string m_strType;  // kind name
    std::string m_strPath;
    cfg_tree_t *m_pConfig = nullptr;
    std::string m_strSection;  // the edited device's section; empty for a new one
    cfg_tree_t m_extra;        // the section's other keys

    // From the members: the port and connection of the path, the type row.
    void Init();
    struct Choices {
        bool serial_enabled = false;
        bool usb_enabled = false;
        bool ports_enabled = false;
    };
    // The rules of a type row (-1: none) on the connection choice.
    void ApplyTypeRules(int row);
    // The user chose another type: the extra keys go, then the rules.
    void OnTypeChanged(int row);
    Choices CurrentChoices() const;
    // The connection choice as the user changes it.
    void ChooseConnection(int connection);

    // Port list: a port's name and its text (the name when empty).
    void SetPort(const wxString &name, const wxString &text = wxString());
    void ClearPorts();
    // Every port named by a "serial:" path of the configuration.
    void MarkConfiguredPorts();
    // The server's port list: one port a line ended by a line feed, "name"
    // or "name:description" (shown as "name (description)").
    void ReadPorts(const char *text);
    struct PortList {
        std::vector<wxString> texts;
        int selected = -1;
    };
    // The ports in name order; the chosen port selected, added when the
    // list does not hold it.
    PortList FillPortList() const;
    // A shown or typed port as its name: cut before a " (" that is not at
    // its start, without a "serial:" in front, without blanks around.
    static wxString PortName(const wxString &text);

    // After the steps passed: the type, the name (a device keeps its name
    // unless its type changed; otherwise the kind name, made unique with
    // "_2", "_3" ...), the path and the connection.
    void Accept();
    // Device sections other than the edited one with the same serial port.
    int Conflicts() const;

private:
    std::string m_strOriginalType;
    std::vector<std::pair<wxString, wxString>> m_ports;
};

// The number of devices an automatic configuration looks for: 1 to 255.
class AutoConfigForm : public FormModel {
public:
    enum Field { kCount = 2283 };
    AutoConfigForm();
    uint8_t Count() const;
};

// The device list of a site configuration and its edits.
class SiteConfigEditor {
public:
    explicit SiteConfigEditor(cfg_tree_t *tree) : m_tree(tree) {}

    struct Row {
        std::string section;
        wxString name, type, port;
    };
    // One row per "device" subsection in tree order; the port as the
    // address text of its path.
    std::vector<Row> Rows() const;

    // The device dialog for a new device, or for the section's device.
    void PrepareAdd(DeviceTypeForm &form) const;
    void PrepareEdit(const std::string &section, DeviceTypeForm &form) const;
    // A new section, named by the first number from now_seconds up that no
    // section has; its name.
    std::string Add(const DeviceTypeForm &form, int64_t now_seconds);
    void Update(const std::string &section, const DeviceTypeForm &form);
    bool Remove(const std::string &section);
    // The device sections of a scan's configuration take the place of all.
    void ReplaceDevices(cfg_tree_t *scan);
    // What OK writes: site/name "logger", site/auto-alias "1".
    void Finish();
    wxString NameOf(const std::string &section) const;

private:
    void Write(const std::string &path, const DeviceTypeForm &form);
    cfg_tree_t *m_tree;
};
