/*
 * Checks the parts of the hyperlink control that work without a window: which targets may be
 * opened, the text for a failed opening, and the rectangle fitted to a text. Each is a free
 * function called directly with inputs and expected results.
 */
#include <gtest/gtest.h>

#include "qvxcwin/controls/CHyperLink.h"

TEST(HyperLink, OnlyWebAndMailTargetsOpen) {
    for (const char *good : {"http://www.qeltro.example/", "HTTPS://qeltro.example/a?b=c&d=e", "mailto:biuro@qeltro.example",
                             "MailTo:x@y"})
        EXPECT_TRUE(IsOpenableLink(good)) << good;
    for (const char *bad : {"", "www.qeltro.example", "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm",
                            "C:\\Windows\\notepad.exe", "ftp://host/", "http://a b", "http://a\"b", "https://a\tb",
                            "mailto:x@y\n--help", "http:", "ahttp://x"})
        EXPECT_FALSE(IsOpenableLink(bad)) << bad;
}

TEST(HyperLink, OpenErrorTexts) {
    EXPECT_EQ(wxString("Unable to open hyperlink:\n\nThe operating system is out\nof memory or resources."),
              LinkOpenErrorText(0));
    EXPECT_EQ(wxString("Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename "
                       "extension."),
              LinkOpenErrorText(31));
    EXPECT_EQ(wxString("Unable to open hyperlink:\n\nA sharing violation occurred. "), LinkOpenErrorText(26));
    // A code without a text of its own is named by its number, negative ones included.
    EXPECT_EQ(wxString("Unable to open hyperlink:\n\nUnknown Error (7) occurred."), LinkOpenErrorText(7));
    EXPECT_EQ(wxString("Unable to open hyperlink:\n\nUnknown Error (-1) occurred."), LinkOpenErrorText(-1));
}

TEST(HyperLink, FitToTextKeepsTheAlignedEdge) {
    const wxRect rect(100, 50, 200, 40);
    const wxSize text(60, 14);
    const struct {
        long style;
        wxRect fitted;
    } cases[] = {
        {0, wxRect(100, 50, 60, 14)},
        {wxALIGN_RIGHT, wxRect(240, 50, 60, 14)},
        {wxALIGN_CENTRE_HORIZONTAL, wxRect(170, 50, 60, 14)},
        {wxALIGN_CENTRE_VERTICAL, wxRect(100, 63, 60, 14)},
        {wxALIGN_CENTRE_VERTICAL | wxALIGN_RIGHT, wxRect(240, 63, 60, 14)},
    };
    // The two axes are aligned independently. Right: 100 + 200 - 60 = 240; centred across: 100 +
    // (200 - 60) / 2 = 170; centred down: 50 + (40 - 14) / 2 = 63.
    for (const auto &c : cases) EXPECT_EQ(c.fitted, FitRectToText(rect, text, c.style)) << c.style;
    // Odd differences: integer halves on each side, as the edges shrink.
    EXPECT_EQ(wxRect(170, 63, 61, 15), FitRectToText(wxRect(100, 50, 201, 41), wxSize(60, 14),
                                                     wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL));
}
