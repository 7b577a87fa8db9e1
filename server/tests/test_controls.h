// The server library's test controls for the life of a fixture: a change
// of the defaults put in force when it is made, the defaults back in force
// when it goes.
#pragma once
#include "server/qvxs_test_controls.h"

class TestControls {
public:
    TestControls() = default;
    template <class Change>
    explicit TestControls(Change change) {
        Set(change);
    }
    ~TestControls() { qvxs_test_controls_set(nullptr); }
    TestControls(const TestControls &) = delete;
    TestControls &operator=(const TestControls &) = delete;
    // Changes the controls in force: change(qvxs_test_controls_t &).
    template <class Change>
    void Set(Change change) {
        qvxs_test_controls_t c = qvxs_test_controls();
        change(c);
        qvxs_test_controls_set(&c);
    }
};
