// The close a desktop user expects of the child windows, which GTK's tabbed
// child frames do not have: a close button on each tab ("Zamknij" on the
// accessibility bus), a middle click on a tab, and Ctrl+W or Ctrl+F4
// wherever the focus is in the main window (the active child closes). Each
// goes through the window's ordinary close, which may still ask.
#pragma once

class wxMDIParentFrame;
class wxMDIChildFrame;

void InstallChildWindowClosing(wxMDIParentFrame *frame);

// The GTK widgets of a child's tab and of the close button on it (for
// tests that click them); nullptr when there are none.
void *TabWidget(wxMDIChildFrame *child);
void *TabCloseButton(wxMDIChildFrame *child);
