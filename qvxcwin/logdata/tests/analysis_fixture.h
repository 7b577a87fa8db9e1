// The data set of the analysis tests: series t, rh and p with records from
// 10:00 to 12:00 on 2 January 2024; a text entry between them is no series.
#pragma once

#include "qvxcwin/logdata/tests/logdata_test_util.h"

class AnalysisTest : public ::testing::Test {
protected:
    AnalysisTest() : log(MemoryLog()) {}
    void ThreeSeries() {
        AddRecords(*log, "t", kX31, {{Local(2024, 1, 2, 10), 215}, {Local(2024, 1, 2, 11), 225}});
        log->WriteText("name", "%s", "dev");
        AddRecords(*log, "rh", kX31, {{Local(2024, 1, 2, 10, 30), 500}, {Local(2024, 1, 2, 12), 510}});
        AddRecords(*log, "p", kX31, {});
    }
    std::unique_ptr<CLogDataNoFile> log;
};
