#include <gtest/gtest.h>

#include "common/cfg_tree.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/logdata/ReportExport.h"
#include "qvxcwin/logdata/ReportTable.h"
#include "qvxcwin/logview/LogViewEnvironment.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// The windows format, separate and save with the program's client options
// once they are the options in force.
TEST(LogViewEnvironment, FollowsTheProgramsClientOptions) {
    LogViewEnvironment &environment = GetLogViewEnvironment();
    EXPECT_EQ(0, environment.ListSeparator());
    cfg_tree_t *own = environment.ConfigTree();

    TempFolder folder;
    folder.Write("qvxc.cfg",
                 "/options/format\ndec-separator 44\nlist-separator 1\n/mkt\nactivation_energy 100\n");
    ClientConfig config;
    ASSERT_EQ(0, config.Load(folder.path()));
    SetFormatOptions(&config);
    EXPECT_EQ(1, environment.ListSeparator());
    EXPECT_EQ(config.tree(), environment.ConfigTree());
    const LogDataOptions options = environment.DataOptions();
    EXPECT_EQ(',', options.decimal_separator);
    EXPECT_DOUBLE_EQ(config.m_mktActivationEnergy, options.mkt_activation_energy);
    EXPECT_DOUBLE_EQ(100, options.mkt_activation_energy);
    // A value the windows remember goes into the program's file.
    cfg_set(environment.ConfigTree(), "options", "last_dir", "/data");
    EXPECT_EQ(0, environment.SaveConfig());
    ClientConfig again;
    ASSERT_EQ(0, again.Load(folder.path()));
    EXPECT_STREQ("/data", cfg_get(again.tree(), "options", "last_dir"));

    SetFormatOptions(nullptr);
    EXPECT_EQ(own, environment.ConfigTree());
}

class DateForm : public FormatOptions {
public:
    explicit DateForm(int form) : m_form(form) {}
    char DecimalSeparator() const override { return ','; }
    int DateFormat() const override { return m_form; }

private:
    int m_form;
};

// The table's times made a day and a second at a time read exactly as the
// program's date form makes each one, in every form.
TEST(LogViewEnvironment, TimeTextsInHalvesEqualTheWholeTexts) {
    for (int form : {0, 1, 2}) {
        DateForm options(form);
        SetFormatOptions(&options);
        LogDataOptions data = GetLogViewEnvironment().DataOptions();
        ReportTimeText texts(data);
        for (int64_t t = 1711760000; t < 1711760000 + 3 * 86400; t += 1237)
            ASSERT_EQ(LogViewDateTimeText(t), texts.Text(t)) << form << " " << t;
        EXPECT_EQ(LogViewDateTimeText(-5), texts.Text(-5));
    }
    SetFormatOptions(nullptr);
}

}  // namespace
