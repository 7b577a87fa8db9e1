/*
 * Builds the version text from its numbers, leaving out a build or beta of 0, and sets it into the
 * title string with the year.
 */
#include "qvxcwin/app/Version.h"

#include <wx/string.h>

#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/res/StringTable.h"

wxString FormatVersionText(const qvxs_version_t &v) {
    wxString text = wxString::Format("%u.%u", v.major, v.minor);
    if (v.build != 0) text << wxString::Format(".%u", v.build);
    if (v.beta != 0) text << wxString::Format(" beta %u", v.beta);
    return text;
}

wxString FormatMainTitle() {
    const qvxs_version_t *v = qvxc_version();
    return wxString::Format(LoadString(505), v->year, FormatVersionText(*v));
}
