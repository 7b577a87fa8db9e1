// A window's text formatted printf-style.
#pragma once

class wxWindow;

// At most 255 characters; a longer result is cut.
void SetWindowTextFormat(wxWindow *window, const char *format, ...) __attribute__((format(printf, 2, 3)));
