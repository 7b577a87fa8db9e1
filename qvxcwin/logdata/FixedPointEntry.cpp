/*
 * Turns a decimal text into an integer scaled by ten to the power of decimals, gathering all
 * digits in one pass and then adjusting for the fraction's length; *value is written only on
 * success.
 */
#include "qvxcwin/logdata/FixedPointEntry.h"

bool ParseFixedPoint(std::string_view text, int decimals, char separator, int32_t *value) {
    bool negative = false;
    int separators = 0;
    int fraction = 0;
    int64_t v = 0;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '-' && i == 0) {
            negative = true;
        } else if (c == separator) {
            separators++;
            fraction = static_cast<int>(text.size() - i - 1);
        } else if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            // Beyond 32 bits the number cannot be meant; refused rather
            // than wrapped into another value.
            if (v > INT64_C(0xFFFFFFFFFF)) return false;
        } else {
            return false;
        }
    }
    if (separators > 1) return false;
    for (int i = fraction; i < decimals; i++) {
        v *= 10;
        if (v > INT64_C(0xFFFFFFFFFF)) return false;
    }
    // Surplus digits are cut, not rounded, before the sign is applied: -1.29 with one decimal goes
    // 129, 12, -12.
    for (int i = decimals; i < fraction; i++) v /= 10;
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int32_t>(v);
    return true;
}
