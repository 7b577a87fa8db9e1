// The rows of a device's tree page as one declarative list over its status
// record type S: where each row hangs, how it is named, over which channels
// it repeats, when it is there at all, and what it shows of a record. The
// same list builds the tree and fills it, so a value always lands in the
// row that was built for it; a page rebuilds its tree whenever the rows a
// record would have differ from those it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include <wx/string.h>

#include "qvxcwin/res/StringTable.h"

class CDeviceGeneric;

// What a row shows of a status record.
struct TreeValue {
    wxString text{};
    bool red = false;  // the value in the page's alarm colour
    int image = -1;    // the row's image; -1 leaves it
};

// The values tree rows show most: a text, a whole number, the on/off
// texts ("1 - włączone", "1 - włączona"), a scaled integer with its
// decimals and unit in the options' decimal form, and a device's text on one line (line
// breaks become blanks, carriage returns go).
TreeValue TreeText(const wxString &text);
TreeValue TreeInt(long long value);
TreeValue TreeOnOff(bool on);
TreeValue TreeOnOffSignal(bool on);
TreeValue TreeFixed(int32_t value, unsigned decimals, const char *unit);
wxString TreeOneLine(wxString text);
// A date and time in local time; a device's remarks on one line, red when
// there are any.
TreeValue TreeDateTime(int64_t time);
TreeValue TreeRemarks(const wxString &lines);

enum class TreeCaption {
    kGroup,        // bold, the text
    kParam,        // the text and ":"
    kChannel,      // the channel's name and ":"
    kChannelText,  // "%s - %s" of the channel's name and the text, and ":"
    kInput,        // "%s %d" of the text and the channel's number, and ":"
    kNamed,        // the row's own name of the record and channel, and ":"
    kText,         // the text as it stands, without ":"
};

template <typename S>
struct TreeRowDef {
    int level;  // 0: under the root
    TreeCaption caption;
    unsigned text;                         // string number; 0 for the channel's name alone
    TreeValue (*value)(const S &status, int channel);  // null for a group
    // Null: one row; otherwise a row per channel for which it holds.
    bool (*channels)(const S &status, int channel) = nullptr;
    // Repeated per channel together with the next entry: "for each
    // channel: this row, then that one".
    bool with_next = false;
    bool (*present)(const S &status) = nullptr;  // null: always there
    bool flag = true;  // the flag it is added with (groups: expanded)
    // How many a per-channel row repeats over (0: the table's channels).
    int count = 0;
    // The name of a kNamed row.
    wxString (*name)(const S &status, int channel) = nullptr;
};

template <typename S>
struct StatusTreeTable {
    std::span<const TreeRowDef<S>> rows;
    int channels;  // how many a per-channel row repeats over
    // A channel's long name as the captions show it.
    wxString (*channel_name)(const S &status, int channel, bool lower_first);
    // A record that is not valid has no rows (null: every record is).
    bool (*valid)(const S &status) = nullptr;
};

// One row as the page builds it: what it is, and its key among the rows.
struct TreeRowInfo {
    int def;     // index in the list
    int channel;  // -1 for a row of no channel
    int level;
    TreeCaption caption;
    unsigned text;
    bool group;
    bool flag;
    // The name as the table is given it: for a row named by its string
    // number nothing (the table loads it), otherwise the composed text
    // without the ":" the table appends.
    wxString name;

    // What the "Parametr" column shows.
    wxString Shown() const {
        if (caption == TreeCaption::kGroup || caption == TreeCaption::kText) return LoadString(text);
        const wxString t = caption == TreeCaption::kParam ? LoadString(text) : name;
        return t.empty() ? t : t + ":";
    }
    bool operator==(const TreeRowInfo &o) const {
        return std::tie(def, channel, level, name) == std::tie(o.def, o.channel, o.level, o.name);
    }
};

// The rows of a record, in tree order.
template <typename S>
std::vector<TreeRowInfo> BuildTreeRows(const StatusTreeTable<S> &table, const S &status) {
    std::vector<TreeRowInfo> rows;
    if (table.valid != nullptr && !table.valid(status)) return rows;
    const std::span<const TreeRowDef<S>> defs = table.rows;
    auto add = [&](size_t k, int ch) {
        const TreeRowDef<S> &def = defs[k];
        if (def.present != nullptr && !def.present(status)) return;
        wxString name;
        switch (def.caption) {
        case TreeCaption::kChannel: name = table.channel_name(status, ch, true); break;
        case TreeCaption::kChannelText:
            name = wxString::Format("%s - %s", table.channel_name(status, ch, true), LoadString(def.text));
            break;
        case TreeCaption::kInput: name = wxString::Format("%s %d", LoadString(def.text), ch + 1); break;
        case TreeCaption::kNamed: name = def.name(status, ch); break;
        default: break;
        }
        rows.push_back({static_cast<int>(k), ch, def.level, def.caption, def.text, def.value == nullptr,
                        def.flag, name});
    };
    for (size_t i = 0; i < defs.size();) {
        // A run of entries repeated per channel together.
        size_t end = i + 1;
        while (end < defs.size() && defs[end - 1].with_next) end++;
        if (defs[i].channels == nullptr) {
            for (size_t k = i; k < end; k++) add(k, -1);
        } else {
            const int count = defs[i].count > 0 ? defs[i].count : table.channels;
            for (int ch = 0; ch < count; ch++) {
                if (!defs[i].channels(status, ch)) continue;
                for (size_t k = i; k < end; k++) add(k, ch);
            }
        }
        i = end;
    }
    return rows;
}

// A row's value of a record (empty for a group or a record not valid).
template <typename S>
TreeValue TreeRowValue(const StatusTreeTable<S> &table, const TreeRowInfo &row, const S &status) {
    if (row.group || (table.valid != nullptr && !table.valid(status))) return {};
    return table.rows[static_cast<size_t>(row.def)].value(status, row.channel);
}

// What a tree page shows of its device, without the type of its record.
class TreeSource {
public:
    virtual ~TreeSource() = default;
    // A fresh copy of the device's status record; false without one.
    virtual bool Copy(CDeviceGeneric &device) = 0;
    virtual std::vector<TreeRowInfo> Rows() const = 0;
    virtual TreeValue Value(const TreeRowInfo &row) const = 0;
};

// The source of a table over the record type S; copy gives a device's
// record.
template <typename S>
class StatusTreeSource : public TreeSource {
public:
    using Copier = std::optional<S> (*)(CDeviceGeneric &device);
    StatusTreeSource(const StatusTreeTable<S> &table, Copier copy) : m_table(table), m_copy(copy) {}

    bool Copy(CDeviceGeneric &device) override {
        m_status = m_copy(device);
        return m_status.has_value();
    }
    void Set(const S &status) { m_status = status; }
    const std::optional<S> &Status() const { return m_status; }
    std::vector<TreeRowInfo> Rows() const override {
        return m_status ? BuildTreeRows(m_table, *m_status) : std::vector<TreeRowInfo>();
    }
    TreeValue Value(const TreeRowInfo &row) const override {
        return m_status ? TreeRowValue(m_table, row, *m_status) : TreeValue{};
    }

private:
    const StatusTreeTable<S> &m_table;
    Copier m_copy;
    std::optional<S> m_status;
};
