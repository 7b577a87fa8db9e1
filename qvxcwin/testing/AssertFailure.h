// Every test of the desktop program, with or without windows: a failed
// toolkit assertion fails the running test, never passes unseen.
#pragma once

#include <wx/string.h>

void FailTestOnAssert(const wxString &file, int line, const wxString &func, const wxString &cond,
                      const wxString &msg);
// Puts FailTestOnAssert in force.
void FailTestsOnAsserts();
