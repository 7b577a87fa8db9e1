// The report's logo once its file is read (within its bound): the JPEG
// header read for the picture's size and kind, the picture written into the
// document and placed on a page. Bytes that are no JPEG picture must give a
// report without the logo, never a crash.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "qvxcwin/report/PdfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (size > kMaxJpegFileBytes) return 0;
    PdfWriter pdf(595, 841);
    if (!pdf.Begin(null_fd)) return 0;
    const std::optional<PdfImage> logo = pdf.AddJpeg(std::string(reinterpret_cast<const char *>(data), size));
    if (logo && pdf.NewPage()) pdf.DrawImage(*logo, 40, 700, 100, 100);
    pdf.Finish();
    return 0;
}
