// The Bluetooth service data loaded from a calibration file (".tqc") into
// the TQ-246's or TQ-251v2's service dialog: the input picks the kind and
// gives the file (see fuzz_tqc.h). A load fails exactly when the bytes do
// not decode, and then changes nothing; a load taken keeps the byte the
// files do not hold, shows its texts, and saved again gives the same file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/init.h>

#include "common/file.h"
#include "qvxcwin/devices/meters/MeterServiceBluetooth.h"
#include "qvxcwin/fuzz/fuzz_readers.h"
#include "qvxcwin/fuzz/fuzz_tqc.h"
#include "qvxcwin/logdata/fuzz/fuzz_log.h"

namespace {

// One folder of the process for the saved files, removed at exit; in
// memory where there is such a file system, as a save waits for the disk.
const std::string &SaveFolder() {
    static const std::string folder = [] {
        std::string name = access("/dev/shm", W_OK) == 0 ? "/dev/shm/bluetooth_service_fuzz.XXXXXX"
                                                          : "/tmp/bluetooth_service_fuzz.XXXXXX";
        if (mkdtemp(name.data()) == nullptr) abort();
        return name;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static wxInitializer library;  // wxWidgets' base, no application
    FuzzAssertsAbort();
    static const TqcKind kinds[] = {TqcKind::Tq246Bluetooth, TqcKind::Tq251v2Bluetooth};
    static const std::string saved = SaveFolder() + "/service.tqc";
    static const int cleanup = atexit([] {
        unlink(saved.c_str());
        rmdir(SaveFolder().c_str());
    });
    (void)cleanup;
    const std::optional<FuzzTqcInput> input = FuzzTqc(data, size, kinds);
    if (!input) return 0;
    const TqcKind kind = kinds[input->choice];
    const fuzz::FuzzFile file(input->file.data(), input->file.size());
    if (!file.ok()) return 0;
    // The block the meter answered: the byte between text and serial
    // number is not in the files.
    const std::vector<uint8_t> answered(MeterServiceBluetooth::k_block_size, 0xA5);
    MeterServiceBluetooth model(kind, answered);
    const bool loaded = model.Load(file.path()).empty();
    std::vector<uint8_t> decoded;
    if (loaded != (TqcDecode(kind, input->file, decoded) == TqcResult::Ok)) abort();
    if (!loaded) {
        if (model.FromFile() || model.Block() != answered) abort();
        return 0;
    }
    if (!model.FromFile() || model.Block()[MeterServiceBluetooth::k_serial_at - 1] != 0xA5) abort();
    model.DataText();
    model.SerialText();
    model.SourceText();
    std::string written;
    if (!model.Save(saved).empty() || file_read_all(saved.c_str(), &written) != 0) abort();
    if (written != std::string(input->file.begin(), input->file.end())) abort();
    return 0;
}
