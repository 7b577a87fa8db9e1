// Fixtures of the log-data window tests: the client options of a test
// (date form YYYY.MM.DD, a folder of its own), and logs built from tables.
#pragma once

#include <string>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"
#include "qvxcwin/testing/TempFolder.h"

// Fixed date form and separator, and the program's options read from a
// private folder, for as long as the object lives.
class TestClientOptions : public FormatOptions {
public:
    TestClientOptions() {
        GetClientConfig().Load(folder.path());
        SetFormatOptions(this);
    }
    ~TestClientOptions() override { SetFormatOptions(nullptr); }
    char DecimalSeparator() const override { return ','; }
    int DateFormat() const override { return 2; }

    TempFolder folder;
};

#include <functional>

#include "qvxcwin/logview/LogDataDialogs.h"
#include "qvxcwin/logview/LogDataHost.h"

// The analysis dialogs of a test: each answers through its function (none:
// Cancel) and keeps what it was given.
class ScriptedDialogs : public LogDataDialogs {
public:
    ScriptedDialogs() { SetLogDataDialogs(this); }
    ~ScriptedDialogs() override { SetLogDataDialogs(nullptr); }

    bool Report(wxWindow *, ReportDialogValues &v) override { return Run(report, report_given, v); }
    bool HistogramSettings(wxWindow *, HistogramDialogValues &v) override { return Run(histogram, histogram_given, v); }
    bool Range(wxWindow *, RangeDialogValues &v) override { return Run(range, range_given, v); }
    bool Calculation(wxWindow *, CalcDialogValues &v) override { return Run(calc, calc_given, v); }

    std::function<bool(ReportDialogValues &)> report;
    std::function<bool(HistogramDialogValues &)> histogram;
    std::function<bool(RangeDialogValues &)> range;
    std::function<bool(CalcDialogValues &)> calc;
    std::optional<ReportDialogValues> report_given;
    std::optional<HistogramDialogValues> histogram_given;
    std::optional<RangeDialogValues> range_given;
    std::optional<CalcDialogValues> calc_given;

private:
    template <typename V>
    static bool Run(const std::function<bool(V &)> &answer, std::optional<V> &given, V &v) {
        given = v;
        return answer ? answer(v) : false;
    }
};

// The log-data prompt of a test, in force while it lives.
class ScriptedLogDataPromptInForce : public ScriptedLogDataPrompt {
public:
    ScriptedLogDataPromptInForce() { SetLogDataPrompt(this); }
    ~ScriptedLogDataPromptInForce() override { SetLogDataPrompt(nullptr); }
};
