// The profile combo ("Schemat:") of the graph and analysis dialogs: the
// names of one kind in the client configuration, the selection and the
// name a next save offers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qvxcwin/logdata/AnalysisProfiles.h"

class ProfileChoice {
public:
    explicit ProfileChoice(ProfileKind kind) : m_kind(kind) {}

    // The names of the kind, nothing selected.
    void Fill();
    // Selects a row ("Usuń schemat" follows the selection) and reads its
    // profile; nullopt with no selection or no such profile.
    std::optional<AnalysisProfile> Select(int index);
    // Asks for the name (the selected one, else the remembered one), asks
    // before replacing a profile of that name, writes and saves the
    // configuration, then selects the name; false when nothing was saved.
    bool Save(AnalysisProfile profile, const std::function<bool(std::string &name)> &ask_name, int64_t now);
    // Asks, then deletes the selected profile; true when it was deleted.
    bool Delete();
    // Remembers the selected name and clears the selection.
    void Detach();
    // Shows a profile of that name as the one in force, without loading it
    // (a graph that was made from it); nothing when there is none.
    void SelectName(const std::string &name);
    // The name of the profile in force: the selected one, else the
    // remembered one.
    std::string InForce() const;

    std::vector<std::string> names;
    int selection = -1;
    bool delete_enabled = false;
    std::string m_profileName;  // the remembered name: the default of the next save

private:
    ProfileKind m_kind;
};
