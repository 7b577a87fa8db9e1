// main of the desktop program's tests without windows: as GoogleTest's own,
// with a failed toolkit assertion failing the test that caused it.
#include <gtest/gtest.h>

#include "qvxcwin/testing/AssertFailure.h"

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    FailTestsOnAsserts();
    return RUN_ALL_TESTS();
}
