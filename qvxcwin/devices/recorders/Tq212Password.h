// The TQ-212's device password as the program remembers it. The device
// keeps its password in the clear and does not enforce it: the check before
// a command is advisory. A password the user asked to remember is kept in
// the client configuration (section "password", one subsection per entry)
// only as a salted, slow digest bound to the device's serial number, and is
// compared in constant time.
#pragma once

#include <cstdint>
#include <string>

#include "common/cfg_tree.h"

// Whether the configuration remembers this password for this device.
bool Tq212PasswordRemembered(cfg_tree_t *config, const std::string &password, uint16_t serial);
// Remembers it under "password/<now>" with a fresh salt.
void Tq212RememberPassword(cfg_tree_t *config, const std::string &password, uint16_t serial, int64_t now);
// Equal texts, compared in a time that does not depend on where they
// differ.
bool Tq212SamePassword(const std::string &a, const std::string &b);
