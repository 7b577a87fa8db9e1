// A calibration file (".tqc") loaded into the meters' calibration dialog:
// the input picks the block kind and gives the file (see fuzz_tqc.h). The
// file read from disk must be what decoding its bytes gives; a file taken
// must encode back to itself, and its block is shown field by field as
// the dialog shows it, under panel revisions on either side of the one
// that changes the layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <wx/init.h>

#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/devices/meters/MeterCalibration.h"
#include "qvxcwin/fuzz/fuzz_readers.h"
#include "qvxcwin/fuzz/fuzz_tqc.h"
#include "qvxcwin/logdata/fuzz/fuzz_log.h"

namespace {

// The client's options as a user may set them; the defaults would ask the
// system's locale for its separator at every field.
class CommaOptions : public FormatOptions {
public:
    char DecimalSeparator() const override { return ','; }
    int DateFormat() const override { return 2; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static wxInitializer library;  // wxWidgets' base, no application
    static const CommaOptions options;
    SetFormatOptions(&options);
    FuzzAssertsAbort();
    static const CalibrationTable *const tables[] = {
        &k_tq231_panel_calibration,    &k_tq231_probe_calibration,    &k_tq241_panel_calibration,
        &k_tq246_panel_calibration,    &k_tq246_probe_t2_calibration, &k_tq246_probe_t3_calibration,
        &k_tq251_panel_calibration,    &k_tq251_probe_calibration,    &k_tq251v2_panel_calibration,
        &k_tq251v2_probe_calibration,
    };
    static const std::vector<TqcKind> kinds = [] {
        std::vector<TqcKind> all;
        for (const CalibrationTable *table : tables) all.push_back(table->kind);
        return all;
    }();
    const std::optional<FuzzTqcInput> input = FuzzTqc(data, size, kinds);
    if (!input) return 0;
    const CalibrationTable &table = *tables[input->choice];
    const fuzz::FuzzFile file(input->file.data(), input->file.size());
    if (!file.ok()) return 0;
    std::vector<uint8_t> block, decoded;
    const TqcResult result = TqcLoad(table.kind, file.path(), block);
    if (result != TqcDecode(table.kind, input->file, decoded)) abort();
    if (result != TqcResult::Ok) return 0;
    if (block != decoded || TqcEncode(table.kind, block) != input->file) abort();
    for (const uint16_t revision : {29, 30}) {
        const CalibrationBlock shown{block, revision};
        for (const CalibrationField &field : table.fields) CalibrationText(table, field, shown);
    }
    CalibrationValid(block);
    return 0;
}
