// Numbers of the program's own texts in the string table (strings_90.cpp):
// the user-visible texts that no resource of the original numbering has.
// They go through LoadString like every other text.
#pragma once

enum : unsigned {
    // "Brak komunikacji z urządzeniem: nie można sprawdzić, czy trwa ..."
    k_string_update_unlinked = 90001,
};
