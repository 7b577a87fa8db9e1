/*
 * Keeps the list of profile names beside the profiles in the configuration tree and tracks which
 * one is chosen. Fill reads the names; Select, Save and Delete then find the profile by name in
 * the tree and keep list, selection and delete_enabled in step. selection is an index into names
 * or -1, and m_profileName stands in for it when nothing is selected.
 */
#include "qvxcwin/graph/ProfileChoice.h"

#include <algorithm>

#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

bool Confirm(unsigned question, const std::string &name) {
    const wxString text = FormError{question, {FromCp1250(name)}, 0}.Text();
    return GetPrompt().Message(text, wxYES_NO | wxICON_QUESTION, nullptr) == wxID_YES;
}

}  // namespace

void ProfileChoice::Fill() {
    names = ProfileNames(GetGraphEnvironment().ConfigTree(), m_kind);
    // An index into the former list means nothing in the new one.
    selection = -1;
    delete_enabled = false;
}

std::optional<AnalysisProfile> ProfileChoice::Select(int index) {
    // An index out of range counts as no choice: with three names, 3 becomes -1.
    selection = index >= 0 && index < static_cast<int>(names.size()) ? index : -1;
    delete_enabled = selection >= 0;
    if (selection < 0) return std::nullopt;
    cfg_tree_t *tree = GetGraphEnvironment().ConfigTree();
    std::optional<std::string> path = FindProfile(tree, m_kind, names[static_cast<size_t>(selection)]);
    if (!path) return std::nullopt;
    return ReadProfile(tree, m_kind, *path);
}

bool ProfileChoice::Save(AnalysisProfile profile, const std::function<bool(std::string &)> &ask_name, int64_t now) {
    // The name question starts with the name in force, and ask_name may change it.
    std::string name = selection >= 0 ? names[static_cast<size_t>(selection)] : m_profileName;
    if (!ask_name || !ask_name(name)) return false;
    cfg_tree_t *tree = GetGraphEnvironment().ConfigTree();
    bool replaced = false;
    if (std::optional<std::string> old = FindProfile(tree, m_kind, name)) {
        // Refusing leaves tree and list untouched, as nothing has been deleted or written yet.
        if (!Confirm(5094, name)) return false;
        ::DeleteProfile(tree, *old);
        replaced = true;
    }
    profile.name = name;
    WriteProfile(tree, m_kind, profile, now);
    // A failed write is reported by the configuration itself; the profile
    // stays in memory and the combo shows it all the same.
    GetGraphEnvironment().SaveConfig();
    auto it = std::find(names.begin(), names.end(), name);
    // A replaced profile keeps its place in the list; a new name goes to the end, without sorting.
    if (!replaced || it == names.end()) {
        names.push_back(name);
        it = names.end() - 1;
    }
    selection = static_cast<int>(it - names.begin());
    delete_enabled = true;
    return true;
}

bool ProfileChoice::Delete() {
    if (selection < 0) return false;
    const std::string name = names[static_cast<size_t>(selection)];
    if (!Confirm(5093, name)) return false;
    cfg_tree_t *tree = GetGraphEnvironment().ConfigTree();
    std::optional<std::string> path = FindProfile(tree, m_kind, name);
    if (!path) return false;
    ::DeleteProfile(tree, *path);
    GetGraphEnvironment().SaveConfig();
    // Later names move down by one, so the selection is cleared.
    names.erase(names.begin() + selection);
    selection = -1;
    delete_enabled = false;
    return true;
}

void ProfileChoice::SelectName(const std::string &name) {
    auto it = std::find(names.begin(), names.end(), name);
    if (name.empty() || it == names.end()) return;
    selection = static_cast<int>(it - names.begin());
    delete_enabled = true;
}

std::string ProfileChoice::InForce() const {
    return selection >= 0 ? names[static_cast<size_t>(selection)] : m_profileName;
}

void ProfileChoice::Detach() {
    // Remembers the name before the selection goes, so InForce and the next Save still offer it.
    if (selection >= 0) m_profileName = names[static_cast<size_t>(selection)];
    selection = -1;
    delete_enabled = false;
}
