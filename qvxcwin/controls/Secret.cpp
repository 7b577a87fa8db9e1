/*
 * Overwrites a text's characters before emptying it, since clear() alone need not erase them.
 */
#include "qvxcwin/controls/Secret.h"

#include <openssl/crypto.h>

void WipeText(wxString &text) {
    for (wxString::iterator it = text.begin(); it != text.end(); ++it) *it = '\0';
    text.clear();
}

void WipeText(std::string &text) {
    // OPENSSL_cleanse is made so that the compiler does not drop the write as dead.
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}
