// An application object on a throwaway installation folder, with a scripted
// user interface and the log switched on.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "profile/ShredixConfig.h"
#include "shredix/app/ShredixApp.h"
#include "shredix/app/XLog.h"
#include "support/Install.h"
#include "support/ScriptedUI.h"
#include "support/TestFiles.h"

// Start and finish entries, whose time stamps vary, reduced to their names.
inline std::string WithoutStamps(std::string text) {
    for (const char* word : {" started ", " finished "}) {
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            const size_t end = text.find("\r\n", at);
            text.erase(at + std::strlen(word) - 1, end - (at + std::strlen(word) - 1));
        }
    }
    return text;
}

class AppFixture : public testing::Test {
protected:
    void SetUp() override {
        SetInstallFolder(install.path());
        config.confirm = FALSE;
        config.showProgress = FALSE;
        config.writeLog = TRUE;
        config.cleanTempFiles = FALSE;
        config.cleanTempInternetFiles = FALSE;
        app = std::make_unique<ShredixApp>(config, ui, log);
    }
    void TearDown() override {
        app.reset();
        XLog::SetPath("");
        ClearInstallFolder();
    }

    std::string LogText() const { return testsupport::ReadBytes(install / "Shredix.log"); }
    // The log without its header line, line breaks as written in text mode.
    std::string LogBody() const {
        const std::string text = LogText();
        const size_t end = text.find("\r\n");
        return end == std::string::npos ? std::string() : text.substr(end + 2);
    }

    testsupport::TempDir install;
    testsupport::TempDir work;
    XLog log;
    ShredixConfig config;
    ScriptedUI ui;
    std::unique_ptr<ShredixApp> app;
};
