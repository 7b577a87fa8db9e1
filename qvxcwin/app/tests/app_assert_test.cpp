// A failed toolkit assertion in the program: a line in the log, and the
// program goes on (no box whose button would end it).
#include <gtest/gtest.h>

#include <string>

#include "common/log.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/testing/TempFolder.h"

TEST(AppAssertion, GoesToTheLogAndTheProgramGoesOn) {
    TempFolder folder;
    log_t log;
    log_reset(&log);
    ASSERT_EQ(0, log_open(&log, (folder / "logger.log").c_str(), "logger"));
    log_set_level(&log, LOG_LEVEL_ERROR);
    log_set_default(&log);
    {
        CApp app;
        wxAppConsole &base = app;
        base.OnAssertFailure(wxT("msgdlgg.cpp"), 170, wxT("GetMessageBoxIconId"), wxT("\"Assert failure\""),
                             wxT("incorrect message box icon flags"));
    }
    log_set_default(nullptr);
    log_close(&log);
    const std::string text = folder.Read("logger.log");
    EXPECT_NE(std::string::npos, text.find("GetMessageBoxIconId")) << text;
    EXPECT_NE(std::string::npos, text.find("msgdlgg.cpp:170")) << text;
    EXPECT_NE(std::string::npos, text.find("incorrect message box icon flags")) << text;
}
