/*
 * Turns a failed wx assertion into a googletest failure, reported at the assertion's own file and
 * line; the failure is non-fatal, so the test runs on.
 */
#include "qvxcwin/testing/AssertFailure.h"

#include <gtest/gtest.h>

#include <wx/debug.h>

void FailTestOnAssert(const wxString &file, int line, const wxString &func, const wxString &cond,
                      const wxString &msg) {
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wx assertion \"" << cond.utf8_str() << "\" in " << func.utf8_str() << ": " << msg.utf8_str();
}

void FailTestsOnAsserts() { wxSetAssertHandler(FailTestOnAssert); }
