// A window that prints what it shows: "Drukuj" and "Podgląd wydruku" are
// offered only while the active window is one that has something to print.
#pragma once

class PrintableView {
public:
    virtual ~PrintableView() = default;
    virtual bool CanPrint() const = 0;
};
