/*
 * Formats in two passes, first to measure and then to write, and sets the cut result as the
 * window's label.
 */
#include "qvxcwin/app/WindowTextFormat.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include <wx/window.h>

void SetWindowTextFormat(wxWindow *window, const char *format, ...) {
    if (window == nullptr || format == nullptr) return;
    va_list args;
    va_start(args, format);
    va_list again;
    // The first pass uses up its argument list, so the second needs a copy. A negative length, a
    // formatting error, gives an empty label.
    va_copy(again, args);
    const int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    // Cut by characters, so that no character is split.
    window->SetLabel(wxString::FromUTF8(text).Left(255));
}
