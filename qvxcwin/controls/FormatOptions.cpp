/*
 * Gives the text helpers one current set of options, the defaults until SetFormatOptions installs
 * another. CurrentFormatChoice copies the values, so an earlier copy can be compared with a later
 * one.
 */
#include "qvxcwin/controls/FormatOptions.h"

#include "common/sys.h"

namespace {

class DefaultFormatOptions : public FormatOptions {
public:
    char DecimalSeparator() const override {
        const char c = sys_decimal_separator();
        return c != 0 ? c : '.';
    }
    int DateFormat() const override { return 0; }
};

const DefaultFormatOptions g_defaults;
const FormatOptions *g_options = nullptr;

}  // namespace

FormatOptions::~FormatOptions() = default;

const FormatOptions &GetFormatOptions() { return g_options != nullptr ? *g_options : g_defaults; }

FormatChoice CurrentFormatChoice() {
    const FormatOptions &options = GetFormatOptions();
    return {options.DecimalSeparator(), options.DateFormat()};
}

// Only the pointer is kept, so the object must live until it is replaced.
void SetFormatOptions(const FormatOptions *options) { g_options = options; }
