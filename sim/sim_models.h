// The simulated instruments qvxsim-pty runs by name, each set up with the
// state a user would find in it (a clock that runs with the computer's, a
// recent log), for trying the system by hand and for tests that take every
// model in turn.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "sim/sim_line.h"

class SimBsl430;

// The simulators one model needs; device is the one on the line. A new
// bench is a device just switched on. A USB recorder also has its boot
// loader, which it restarts into on an upgrade request: a device of its
// own on the USB bus, on a line of its own.
struct SimBench {
    std::vector<std::shared_ptr<void>> parts;
    SimDevice *device = nullptr;
    SimBsl430 *boot_loader = nullptr;
    template <class T, class... A>
    T *Add(A &&...args) {
        auto part = std::make_shared<T>(std::forward<A>(args)...);
        parts.push_back(part);
        return part.get();
    }
};

struct SimModel {
    const char *name;         // as qvxsim-pty takes it
    const char *usb_product;  // the product text on the USB bus; null: a serial device
    void (*make)(SimBench &b);
};

// Every model, "echo" first.
const std::vector<SimModel> &sim_models();
// Null for a name that is none of them.
const SimModel *sim_model_find(const char *name);
