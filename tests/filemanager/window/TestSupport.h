#pragma once
// What the window tests share: one application object, and a private home with its own XDG
// folders for every test, so no test sees another's settings.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/TestApp.h"
#include "tests/support/TextFiles.h"

namespace qeltest {

// The first line of a description store (qelfiles.xml) as the program writes it.
inline const std::string kStoreDeclaration = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n";

inline QApplication& App() {
    return TestApplication<QApplication>("QELdesk");
}

class PrivateHome : public ::testing::Test {
protected:
    PrivateHome() { App(); }  // before the widgets of derived fixtures
    void SetUp() override {
        App();
        namespace fs = std::filesystem;
        Root = fs::temp_directory_path() /
               ("qel-win-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Root);
        Home = Root / "home";
        fs::create_directories(Home);
        fs::create_directories(Root / "run");
        fs::permissions(Root / "run", fs::perms::owner_all, fs::perm_options::replace);
        Set("HOME", Home);
        Set("XDG_CONFIG_HOME", Root / "config");
        Set("XDG_CACHE_HOME", Root / "cache");
        Set("XDG_DATA_HOME", Root / "data");
        Set("XDG_RUNTIME_DIR", Root / "run");
    }
    void TearDown() override {
        for (const auto& [name, value] : FSaved) {
            if (value.second)
                ::setenv(name.c_str(), value.first.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::filesystem::remove_all(Root);
    }
    void Set(const std::string& name, const std::filesystem::path& value) {
        if (!FSaved.count(name)) {
            const char* old = std::getenv(name.c_str());
            FSaved[name] = {old ? old : "", old != nullptr};
        }
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::filesystem::path IniPath() const { return Root / "config" / "QELdesk" / "QELdesk.ini"; }

    std::filesystem::path Root, Home;

private:
    std::map<std::string, std::pair<std::string, bool>> FSaved;
};

}  // namespace qeltest
