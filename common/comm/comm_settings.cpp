/*
 * Reads a line-settings text such as "115200/8/n/1/rtscts" into numeric codes, one "/"-separated
 * field at a time. The caller's settings serve as the starting values: an empty or absent field
 * keeps what was there. Fields are applied to a copy that is stored only after the last one is
 * accepted, so a bad text changes nothing. Whether a device can run at the given baud rate is not
 * checked here.
 */
#include <cstring>
#include <strings.h>

#include "common/comm/comm.h"
#include "common/err.h"

namespace {

// Only the first 9 characters of a field count.
constexpr size_t kFieldChars = 9;

// Accepts digits only, so signs and spaces are refused. The no-overflow rule rests on kFieldChars:
// 999999999 fits in 32 bits, but ten digits might not.
bool parse_decimal(const char *field, uint32_t *value) {
    if (field[0] == '\0') return false;
    uint32_t v = 0;
    for (const char *p = field; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<uint32_t>(*p - '0');  // 9 digits cannot overflow
    }
    *value = v;
    return true;
}

// One field: 0 when applied or empty, else invalid.
bool apply_field(int index, const char *field, comm_serial_settings_t *s) {
    // An empty field counts as accepted and leaves its setting alone, so "//e" changes only the
    // parity.
    if (field[0] == '\0') return true;
    uint32_t number = 0;
    switch (index) {
    case 0:
        if (!parse_decimal(field, &number)) return false;
        s->baud = number;
        return true;
    case 1:
        if (!parse_decimal(field, &number) || number < 5 || number > 8) return false;
        // The code is the bit count less 5: "8" is stored as 3.
        s->data_bits = static_cast<int32_t>(number - 5);
        return true;
    case 2:
        if (field[1] != '\0') return false;
        switch (field[0]) {
        case 'n': case 'N': s->parity = 0; return true;
        case 'e': case 'E': s->parity = 1; return true;
        case 'o': case 'O': s->parity = 2; return true;
        default: return false;
        }
    case 3:
        if (strcmp(field, "1") == 0) s->stop_bits = 0;
        else if (strcmp(field, "2") == 0) s->stop_bits = 1;
        else return false;
        return true;
    case 4:
        if (strcasecmp(field, "n") == 0 || strcasecmp(field, "none") == 0) s->flow = 1;
        else if (strcasecmp(field, "dtrrts") == 0) s->flow = 2;
        else if (strcasecmp(field, "rtscts") == 0) s->flow = 3;
        else return false;
        return true;
    default:
        return true;  // fields past the fifth are not read
    }
}

}  // namespace

int comm_settings_parse(const char *text, comm_serial_settings_t *settings) {
    if (text == nullptr || settings == nullptr) return ERR_INVALID_PARAMETER;
    comm_serial_settings_t parsed = *settings;
    const char *p = text;
    // Text after the fifth field is ignored, and an empty text succeeds without a change.
    for (int index = 0; index < 5 && *p != '\0'; ++index) {
        const char *end = strchr(p, '/');
        size_t length = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        char field[kFieldChars + 1];
        // The field is cut before it is checked, so characters past the ninth cannot make it
        // invalid.
        size_t kept = length < kFieldChars ? length : kFieldChars;
        memcpy(field, p, kept);
        field[kept] = '\0';
        if (!apply_field(index, field, &parsed)) return ERR_BAD_NET_NAME;
        if (end == nullptr) break;
        p = end + 1;
    }
    *settings = parsed;
    return 0;
}
