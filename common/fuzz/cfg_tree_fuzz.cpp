// Configuration texts come from files and from site configurations sent by
// clients. Whatever parses must write out and parse again to the same text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cfg_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    cfg_tree_t first, second;
    cfg_init(&first);
    cfg_init(&second);
    if (cfg_parse(&first, text.c_str()) == 0) {
        char *out1 = nullptr, *out2 = nullptr;
        if (cfg_to_text(&first, &out1) != 0) abort();
        if (cfg_parse(&second, out1) != 0) abort();
        if (cfg_to_text(&second, &out2) != 0) abort();
        if (strcmp(out1, out2) != 0) abort();
        free(out1);
        free(out2);
    }
    cfg_free(&first);
    cfg_free(&second);
    return 0;
}
