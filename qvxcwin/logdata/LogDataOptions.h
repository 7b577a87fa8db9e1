// What the log-data code takes from its surroundings: the client options it
// formats with, its texts, the messages it leaves for the user interface,
// and the questions it may ask (a password, a new file's protection).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class DateTimeForm;

// The client options the log data needs, copied from the program's options
// by its owner (decimal separator in force, date and time form, MKT).
struct LogDataOptions {
    char decimal_separator = ',';
    double mkt_activation_energy = 83.144621;  // kJ/mol
    double mkt_gas_constant = 8.3144621;       // J/(mol K)
    // Date and time text of a time (local), in the options' form. NULL gives
    // "%04d.%02d.%02d %02d:%02d:%02d".
    std::string (*date_time_text)(int64_t time) = nullptr;
    // The same form in halves, for texts of many times (DateTimeTexts);
    // NULL leaves them to date_time_text. Owned by whoever sets it, for the
    // program's run.
    const DateTimeForm *date_time_form = nullptr;
    // Texts of the string table by number, CP1250. NULL (or a NULL answer)
    // gives the built-in Polish text.
    const char *(*text)(int id) = nullptr;

    std::string DateTime(int64_t time) const;
    std::string Text(int id) const;
};

// A text with its "%s" filled from the arguments in order (a missing one
// gives nothing) and "%%" as "%": safe with texts from a catalogue.
std::string FillText(std::string_view format, std::initializer_list<std::string_view> args);

// The built-in CP1250 text of a string-table number used here; "" when the
// number is not one of them.
const char *LogDataText(int id);

// A message box for the user: the string-table text `id` filled with the
// arguments (CP1250). With `error_text`, the text of `code` follows, as the
// program's error box shows it.
struct LogDataMessage {
    int id = 0;
    std::vector<std::string> args;
    int32_t code = 0;
    bool error_text = false;

    bool operator==(const LogDataMessage &) const = default;
};

// Protection of a new file: check and cipher kinds and the password.
struct LogDataFileConfig {
    uint32_t check_kind = 0;
    uint32_t cipher_kind = 0;
    std::string password;
};

// The questions of the log-data code, answered by dialogs in the program
// and by scripts in tests. Each returns false on Cancel.
class LogDataPrompt {
public:
    virtual ~LogDataPrompt() = default;
    // The password of an enciphered file (the file's name for the caption).
    virtual bool AskPassword(const std::string &file, std::string *password) = 0;
    // Check, cipher and password of a file about to be created.
    virtual bool AskFileConfig(const std::string &file, LogDataFileConfig *config) = 0;
};

// The key-check patterns of other programs, learnt from their files without
// a cipher: they prove the passwords of those programs' enciphered files.
class KeyCheckPatterns {
public:
    using Pattern = std::array<uint8_t, 8>;
    virtual ~KeyCheckPatterns() = default;
    virtual std::vector<Pattern> Known() const = 0;
    virtual void Remember(const Pattern &pattern) = 0;
};
// The program's memory of them; nullptr (none) until the program sets one.
void SetKeyCheckPatterns(KeyCheckPatterns *patterns);
KeyCheckPatterns *GetKeyCheckPatterns();

// Overwrites a secret before its memory is given back.
void WipeSecret(std::string *secret);
