// The mark of a view that prints a picture of its own. The main window
// offers "Drukuj" only for such views: the document framework's printout of
// any other view is a blank page.
#pragma once

class PrintingView {
public:
    virtual ~PrintingView() = default;
};
