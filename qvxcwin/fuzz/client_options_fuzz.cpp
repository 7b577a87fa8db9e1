// The client options of "qvxc.cfg" as the program reads them at start and
// the options dialog shows them: the input is the text of a configuration.
// Every option read must lie in its range; the dialog opened on them and
// confirmed unchanged must store the same options; options written and read
// again must come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/OptionsForm.h"
#include "qvxcwin/fuzz/fuzz_readers.h"

namespace {

struct Options {
    int32_t list, date, time, margin, draw_point, line_width, bk, fg, legend, min_max, grid_x, grid_y;
    char separator;
    bool operator==(const Options &) const = default;
};

Options Of(const ClientConfig &c) {
    return {c.m_listSeparator, c.m_dateFormat, c.m_timeFormat, c.m_autoRangeMargin, c.m_drawPoint, c.m_lineWidth,
            c.m_bkColor,       c.m_fgColor,    c.m_legend,     c.m_minMax,          c.m_gridX,     c.m_gridY,
            c.GetConfiguredDecimalSeparator()};
}

bool InRange(const ClientConfig &c) {
    auto in = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    return in(c.m_listSeparator, 0, 2) && in(c.m_dateFormat, 0, 2) && in(c.m_timeFormat, 0, 1) &&
           in(c.m_autoRangeMargin, 0, 1000) && in(c.m_drawPoint, 0, 1440) && in(c.m_lineWidth, 1, 20) &&
           in(c.m_bkColor, 0, 0xFFFFFF) && in(c.m_fgColor, 0, 0xFFFFFF) && in(c.m_legend, 0, 1) &&
           in(c.m_minMax, 0, 1) && in(c.m_gridX, 0, 1) && in(c.m_gridY, 0, 1) && c.DecimalSeparator() != 0 &&
           c.m_mktActivationEnergy >= 42 && c.m_mktActivationEnergy <= 125 && c.m_mktGasConstant > 0 &&
           c.m_mktGasConstant < 100;
}

// Reads the options from a configuration text; false when it is none.
bool Read(ClientConfig &c, const char *text) {
    if (cfg_parse(c.tree(), text) != 0) return false;
    c.ReadOptions();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ClientConfig::SetSystemSeparatorSource([] { return ','; });
    const std::string text = FuzzText(data, size);
    ClientConfig config;
    if (!Read(config, text.c_str())) return 0;
    if (!InRange(config)) abort();
    // The options dialog, confirmed as it opened.
    OptionsForm form;
    form.Load(config);
    if (!form.Validate()) {
        ClientConfig confirmed;
        Read(confirmed, text.c_str());
        form.Store(confirmed);
        if (!(Of(confirmed) == Of(config))) abort();
    }
    // Written and read again.
    config.WriteOptions();
    char *written = nullptr;
    if (cfg_to_text(config.tree(), &written) != 0) return 0;
    ClientConfig again;
    const bool read = Read(again, written);
    free(written);
    if (!read || !(Of(again) == Of(config))) abort();
    return 0;
}
