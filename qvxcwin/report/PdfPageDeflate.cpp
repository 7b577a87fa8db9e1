/*
 * Swaps the contents stream of a finished libharu page for a deflated copy. PdfDeflateFinishedPage
 * checks the page, packs its raw stream through Deflate, and installs the new stream with a
 * callback that writes the filter entry on saving.
 */
#include "qvxcwin/report/PdfPageDeflate.h"

#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <zlib.h>

#include <vector>

namespace {

// The stream's filter is named here rather than left to the library, which
// would compress the already deflated bytes again when it saves.
HPDF_STATUS NameFlateFilter(HPDF_Dict, HPDF_Stream stream) {
    return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012");
}

bool Deflate(HPDF_Stream raw, std::vector<unsigned char> *out) {
    if (HPDF_Stream_Seek(raw, 0, HPDF_SEEK_SET) != HPDF_OK) return false;
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    unsigned char in[16384];
    bool ok = true;
    int flush = Z_NO_FLUSH;
    while (ok && flush != Z_FINISH) {
        HPDF_UINT size = sizeof in;
        // The read sets size to the bytes delivered. The end may come with a last partial block,
        // which is still passed on, with Z_FINISH.
        const HPDF_STATUS st = HPDF_Stream_Read(raw, in, &size);
        if (st != HPDF_OK && st != HPDF_STREAM_EOF) {
            ok = false;
            break;
        }
        flush = st == HPDF_STREAM_EOF ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = in;
        z.avail_in = size;
        // Output space left over means zlib has nothing more pending. A call without progress
        // gives Z_BUF_ERROR, which is harmless here, so only Z_STREAM_ERROR fails.
        do {
            out->resize(z.total_out + 65536);
            z.next_out = out->data() + z.total_out;
            z.avail_out = 65536;
            if (deflate(&z, flush) == Z_STREAM_ERROR) ok = false;
        } while (ok && z.avail_out == 0);
    }
    out->resize(z.total_out);
    deflateEnd(&z);
    return ok;
}

}  // namespace

bool PdfDeflateFinishedPage(HPDF_Page page) {
    if (page == nullptr || page->attr == nullptr) return false;
    auto *attr = static_cast<HPDF_PageAttr>(page->attr);
    HPDF_Dict contents = attr->contents;
    // A page already deflated has its write_fn set and is turned away here, so it cannot be packed
    // twice.
    if (contents == nullptr || contents->stream == nullptr || contents->stream != attr->stream ||
        contents->write_fn != nullptr || contents->stream->type != HPDF_STREAM_MEMORY)
        return false;
    if (HPDF_Stream_Size(contents->stream) == 0) return true;
    std::vector<unsigned char> packed;
    if (!Deflate(contents->stream, &packed)) return false;
    // One block of the packed size: the library's own blocks are larger than
    // most finished pages need.
    HPDF_Stream stream = HPDF_MemStream_New(page->mmgr, static_cast<HPDF_UINT>(packed.size()));
    if (stream == nullptr) return false;
    if (HPDF_Stream_Write(stream, packed.data(), static_cast<HPDF_UINT>(packed.size())) != HPDF_OK) {
        HPDF_Stream_Free(stream);
        return false;
    }
    // The old stream goes only once the new one is complete, so a failure keeps the page as it
    // was. Both pointers change together, or one would dangle.
    HPDF_Stream_Free(contents->stream);
    contents->stream = attr->stream = stream;
    contents->filter = HPDF_STREAM_FILTER_NONE;
    contents->write_fn = NameFlateFilter;
    return true;
}
