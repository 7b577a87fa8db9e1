// The report's font path: the bytes of a font file as the PDF writer takes
// them once read, its metrics and glyph subset, every CP1250 character
// measured and written with it. A damaged font in the user's font folder
// must be refused, never parsed past its end.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "qvxcwin/report/PdfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    PdfWriter pdf(595, 841);
    if (!pdf.Begin(null_fd)) return 0;
    const int font = pdf.AddTrueType(std::string(reinterpret_cast<const char *>(data), size));
    if (font >= 0 && pdf.NewPage()) {
        std::string text;
        for (unsigned code = 1; code < 256; code++) text.push_back(static_cast<char>(code));
        pdf.TextWidth(font, 10, text);
        pdf.SetFont(font, 10);
        pdf.BeginText();
        pdf.TextOut(40, 800, text);
        pdf.EndText();
    }
    pdf.Finish();
    return 0;
}
