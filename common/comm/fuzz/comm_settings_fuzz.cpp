// Settings texts come from channel paths in configuration files.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/comm/comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    comm_serial_settings_t s = {9600, 3, 0, 0, 0};
    comm_serial_settings_t before = s;
    if (comm_settings_parse(text.c_str(), &s) != 0 && memcmp(&s, &before, sizeof s) != 0)
        __builtin_trap();  // a refused text changes nothing
    if (s.data_bits < 0 || s.data_bits > 3 || s.parity < 0 || s.parity > 2 || s.stop_bits < 0 ||
        s.stop_bits > 1 || s.flow < 0 || s.flow > 3)
        __builtin_trap();
    return 0;
}
