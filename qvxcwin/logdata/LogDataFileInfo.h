// What the file information of a log shows, and the names of the block
// checks and ciphers that a new file may use.
#pragma once

#include <cstdint>
#include <string>

#include "qvxcwin/logdata/LogDataOptions.h"

class CLogData;

// The nine value texts of the information dialog (CP1250).
struct LogDataFileInfo {
    std::string name;      // the path the log was opened with
    std::string size;      // "1.5 kB": the point is fixed
    std::string type;      // "QDB3.2"
    std::string created;   // local date and time
    std::string modified;
    std::string check;     // "SHA1", "-" without a check
    std::string cipher;    // "BLOWFISH (128 BIT)", "-" without a cipher
    std::string block;     // "512 B"
    std::string free;      // always "0 B"
};

LogDataFileInfo ReadLogDataFileInfo(const CLogData &log, const LogDataOptions &options);

// Records that the windows take in as they are but a user should know of:
// those stamped earlier than a record before them in their series (a graph
// skips them; a clock set far ahead hides the rest of its series), and
// valid values beyond the limits their channel declares (they count in the
// statistics).
struct LogDataAnomalies {
    uint64_t out_of_order = 0;
    uint64_t out_of_range = 0;
};
// Reads every record series through; throws CLogDataException.
LogDataAnomalies CountLogDataAnomalies(CLogData &log);

// "%u.%u kB": whole kilobytes and the tenths below, both cut off.
std::string FileSizeText(uint64_t size);

// The block checks in the order of the new file's choice: index i is check
// kind i + 1 ("MODULO 8BIT" ... "MDC2").
constexpr int kCheckChoices = 9;
const char *CheckChoiceName(int index);
// The ciphers the same way ("DES", "BLOWFISH", "RC4").
constexpr int kCipherChoices = 3;
const char *CipherChoiceName(int index);
// Names of stored kinds: "-" for 0, "?" for an unknown kind.
const char *CheckKindName(uint32_t kind);
const char *CipherKindName(uint32_t kind);
