// A fake sysfs USB folder and device folder for the FTDI layer: each
// converter's tty node is a link to a pseudo-terminal.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class FtdiTree {
public:
    FtdiTree();
    ~FtdiTree();
    FtdiTree(const FtdiTree &) = delete;
    FtdiTree &operator=(const FtdiTree &) = delete;

    struct Port {
        std::string tty;     // "ttyUSB0"
        std::string target;  // the terminal the node leads to
    };
    // A USB device named like "1-1" with one interface per port.
    void AddDevice(const std::string &name, const std::string &product, const std::string &serial,
                   const std::vector<Port> &ports, const char *driver = "ftdi_sio");
    // Points the FTDI layer at this tree (and back at the system's on
    // destruction).
    void Use();
    const std::string &Dir() const { return dir_; }

private:
    std::string dir_;
    bool used_ = false;
};

// Another program that holds a terminal open until destroyed.
class Holder {
public:
    explicit Holder(const std::string &path);
    ~Holder();

private:
    pid_t pid_ = -1;
};
