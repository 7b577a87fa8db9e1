// Wildcard match of a report cell text: '?' takes any one character, '*'
// any run, every other character itself. Case is the caller's business
// (the control lower-cases both sides first).
#pragma once

#include <string_view>

bool ReportMatchWildcard(std::wstring_view text, std::wstring_view pattern);
