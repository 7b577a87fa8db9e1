// A catalogue of the program's texts (".mo") as start-up reads it: the
// input is the file. What the check passes, the toolkit must read without
// leaving the file, and then answer look-ups, plural ones included (they
// evaluate the header's formula). The toolkit is not built with the
// sanitizers, so its copy of the input ends at a page it may not touch:
// a read past the end crashes here instead of going unseen.
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <wx/arrstr.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "common/conv.h"
#include "qvxcwin/fuzz/fuzz_readers.h"
#include "qvxcwin/res/MoFile.h"

namespace {

// The bytes copied to the end of readable pages, an unreadable page after.
class Guarded {
public:
    Guarded(const uint8_t *data, size_t size) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_length = (size + page - 1) / page * page + page;
        void *map = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) abort();
        m_map = static_cast<char *>(map);
        if (mprotect(m_map + m_length - page, page, PROT_NONE) != 0) abort();
        m_data = m_map + m_length - page - size;
        memcpy(m_data, data, size);
    }
    ~Guarded() { munmap(m_map, m_length); }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    char *data() const { return m_data; }

private:
    char *m_map, *m_data;
    size_t m_length;
};

uint32_t read32(const uint8_t *p, bool big_endian) { return big_endian ? conv_get_u32_be(p) : conv_get_u32_le(p); }

// The toolkit's loader over the guarded copy; the catalogue it makes is
// owned by the translations that asked for it.
class GuardedLoader : public wxTranslationsLoader {
public:
    GuardedLoader(const Guarded &copy, size_t size) : m_copy(copy), m_size(size) {}
    wxMsgCatalog *LoadCatalog(const wxString &domain, const wxString &) override {
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(m_copy.data(), m_size), domain);
    }
    wxArrayString GetAvailableTranslations(const wxString &) const override {
        wxArrayString found;
        found.push_back("en");
        return found;
    }

private:
    const Guarded &m_copy;
    size_t m_size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static wxInitializer library;  // wxWidgets' base, no application
    FuzzAssertsAbort();
    wxLogNull quiet;
    if (!IsSoundMoFile(data, size)) return 0;
    const Guarded copy(data, size);
    wxTranslations translations;
    translations.SetLoader(new GuardedLoader(copy, size));
    translations.SetLanguage("en");
    // The check passes nothing the toolkit refuses.
    if (!translations.AddCatalog("logger")) abort();
    // The first originals, checked to lie inside, looked up as the program
    // and the toolkit do.
    const bool big_endian = data[0] == 0x95;
    const uint32_t count = read32(data + 8, big_endian), originals = read32(data + 12, big_endian);
    for (uint32_t i = 0; i < count && i < 8; i++) {
        const char *text = reinterpret_cast<const char *>(data) + read32(data + originals + 8 * i + 4, big_endian);
        const wxString original = wxString::FromUTF8(text);
        translations.GetTranslatedString(original, "logger");
        for (unsigned n : {0u, 1u, 2u, 5u, 22u, 112u, unsigned(INT_MAX), unsigned(INT_MAX) + 1u, UINT_MAX - 1})
            translations.GetTranslatedString(original, n, "logger");
    }
    return 0;
}
