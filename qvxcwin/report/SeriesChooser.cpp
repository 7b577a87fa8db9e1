/*
 * Keeps two lists of series and moves rows between them. The chosen list is the lasting state, and
 * its row order is the user's order. The available list is derived: it is read again from the data
 * set's directory after Add, Remove or a changed filter. RebuildAvailable leaves out the names
 * already chosen, so m_chosen must be up to date before it runs; rebuilding also clears the
 * selection marks of the available side.
 */
#include "qvxcwin/report/SeriesChooser.h"

#include <algorithm>

#include <wx/string.h>

#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/report/ReportText.h"

namespace {

bool AnySelected(const std::vector<SeriesChooserModel::Row> &rows) {
    return std::any_of(rows.begin(), rows.end(), [](const auto &r) { return r.selected; });
}

}  // namespace

SeriesChooserModel::SeriesChooserModel(CLogData &log, const std::vector<SeriesChoice> &choices) : m_log(log) {
    // The filter is still empty here, so it cannot hide a series that the choices name.
    RebuildAvailable();
    for (const SeriesChoice &c : choices) MoveToSelected(c);
}

void SeriesChooserModel::RebuildAvailable() {
    m_available.clear();
    CLogDataLock lock(&m_log);
    qdb_entry_t *cursor = m_log.GetFirstEntry();
    while (qdb_entry_t *e = m_log.GetNextEntry(&cursor)) {
        if (e->type != QDM_RECORDS) continue;
        const std::string name = e->name;
        auto same = [&name](const Row &r) { return r.choice.name == name; };
        if (std::any_of(m_chosen.begin(), m_chosen.end(), same)) continue;
        if (!m_filter.empty() && Cp1250Upper(name).find(m_filter) == std::string::npos) continue;
        m_available.push_back({{name, static_cast<int32_t>(e->type), -1}, false});
    }
}

void SeriesChooserModel::MoveToSelected(const SeriesChoice &choice) {
    auto it = std::find_if(m_available.begin(), m_available.end(), [&choice](const Row &r) {
        return r.choice.name == choice.name && r.choice.type == choice.type;
    });
    // A repeated choice ends here too: the first one took the row off this side.
    if (it == m_available.end()) return;
    Row row{it->choice, false};
    row.choice.position = -1;
    m_available.erase(it);
    m_chosen.push_back(std::move(row));
}

void SeriesChooserModel::SetFilter(const wxString &text) {
    std::string filter = Cp1250Upper(ReportCp1250(text));
    const size_t begin = filter.find_first_not_of(' ');
    // Only spaces are trimmed: "  temp " becomes "TEMP", and spaces alone give an empty filter,
    // which hides nothing.
    filter = begin == std::string::npos ? std::string() : filter.substr(begin, filter.find_last_not_of(' ') - begin + 1);
    if (filter == m_filter) return;
    m_filter = filter;
    RebuildAvailable();
}

void SeriesChooserModel::Add() {
    for (;;) {
        auto it = std::find_if(m_available.begin(), m_available.end(), [](const Row &r) { return r.selected; });
        if (it == m_available.end()) break;
        MoveToSelected(SeriesChoice(it->choice));
    }
    RebuildAvailable();
}

void SeriesChooserModel::Remove() {
    std::erase_if(m_chosen, [](const Row &r) { return r.selected; });
    RebuildAvailable();
}

std::optional<size_t> SeriesChooserModel::MoveUp() {
    if (m_chosen.size() < 2 || !AnySelected(m_chosen) || m_chosen.front().selected) return std::nullopt;
    std::optional<size_t> first;
    // Top to bottom, so that a selected block keeps its order: A, B*, C* becomes B*, A, C* and
    // then B*, C*, A, and the result is row 0.
    for (size_t i = 1; i < m_chosen.size(); i++) {
        if (!m_chosen[i].selected) continue;
        std::swap(m_chosen[i - 1], m_chosen[i]);
        if (!first) first = i - 1;
    }
    return first;
}

std::optional<size_t> SeriesChooserModel::MoveDown() {
    if (m_chosen.size() < 2 || !AnySelected(m_chosen) || m_chosen.back().selected) return std::nullopt;
    std::optional<size_t> first;
    // Bottom to top for the same reason, starting at the last row but one: A*, B*, C becomes C,
    // A*, B*, and the result is row 2.
    for (size_t j = m_chosen.size() - 1; j-- > 0;) {
        if (!m_chosen[j].selected) continue;
        std::swap(m_chosen[j], m_chosen[j + 1]);
        if (!first) first = j + 1;
    }
    return first;
}

bool SeriesChooserModel::CanAdd() const { return AnySelected(m_available); }

bool SeriesChooserModel::CanRemoveOrMove() const { return AnySelected(m_chosen); }

std::optional<FormError> SeriesChooserModel::Result(std::vector<SeriesChoice> *out) const {
    // Tested before out is cleared, so a refusal leaves the caller's list as it was.
    if (m_chosen.empty()) {
        FormError error;
        error.message_id = 5078;
        error.icon = wxICON_ERROR;
        return error;
    }
    out->clear();
    for (size_t i = 0; i < m_chosen.size(); i++)
        out->push_back({m_chosen[i].choice.name, m_chosen[i].choice.type, static_cast<int32_t>(i)});
    return std::nullopt;
}
