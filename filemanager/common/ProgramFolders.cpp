/*
 * Works out the folders and file names the program uses, from the environment and the place of its
 * executable. The folder functions built on FolderWithSlash or XdgFolder end in "/", so file names
 * are appended directly. These functions only build text; they don't create or check a folder.
 */
#include "filemanager/common/ProgramFolders.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>

namespace qeldesk {

namespace {

std::string FolderWithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// An XDG folder: the variable when it holds an absolute path, else the fallback under home.
std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A relative value is ignored, as the XDG rules ask. "/tmp/x" gives "/tmp/x/QELdesk/".
    if (value && value[0] == '/') return FolderWithSlash(value) + "QELdesk/";
    return HomeFolder() + fallback + "/QELdesk/";
}

}  // namespace

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the root.
    return FolderWithSlash(home && home[0] ? home : "/");
}

std::string ProgramFolder() {
    // Qt needs the application object to know its folder; before it exists, the link to the
    // running executable is read instead.
    if (QCoreApplication::instance())
        return FolderWithSlash(QCoreApplication::applicationDirPath().toStdString());
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("./") : FolderWithSlash(self.parent_path().string());
}

std::string ConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}
std::string CacheFolder() {
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}
std::string DataFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string SettingsFileName() {
    return ConfigFolder() + "QELdesk.ini";
}
std::string SwapFileName() {
    return CacheFolder() + "QELdesk.swp";
}
std::string LogFileName() {
    return DataFolder() + "QELLog.txt";
}
std::string HistoryFileName() {
    return DataFolder() + "History.txt";
}
std::string DefaultThumbCacheFolder() {
    return CacheFolder() + "Cache";
}

}  // namespace qeldesk
