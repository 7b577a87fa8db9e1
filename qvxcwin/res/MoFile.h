// The check of a gettext catalogue file (".mo") before the toolkit reads
// it: the toolkit trusts the file's tables, so a cut or damaged catalogue
// would make it read outside the file.
#pragma once

#include <cstddef>

// True when the toolkit can read the bytes safely: a catalogue, in either
// byte order, longer than its header, whose tables lie inside it on 4-byte
// boundaries and hold at least entry 0 whatever the count (the toolkit
// reads the header entry regardless), every string of them inside the file
// and closed by its NUL, entry 0 the header (an empty original), and a
// "Plural-Forms:" line in the header, if any, one the toolkit parses into a
// formula of bounded depth with numbers that fit its int.
bool IsSoundMoFile(const unsigned char *data, size_t size);
