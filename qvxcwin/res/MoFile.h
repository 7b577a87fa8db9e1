// The check of a gettext catalogue file (".mo") before the toolkit reads
// it: the toolkit trusts the file's tables, so a cut or damaged catalogue
// would make it read outside the file.
#pragma once

#include <cstddef>

// True when the bytes are a catalogue whose every table and string lies
// inside them, each string closed by its NUL, in either byte order.
bool IsSoundMoFile(const unsigned char *data, size_t size);
