#pragma once
// Where QELdesk keeps its files: settings in the user's config folder, the swap file and the
// thumbnail caches in the cache folder, the log and the drawing history in the data folder, and
// the read-only files it ships with beside the program. Every folder ends with "/".
#include <string>

namespace qeldesk {

std::string HomeFolder();
std::string ProgramFolder();  // folder of the running program
std::string ConfigFolder();   // $XDG_CONFIG_HOME/QELdesk/
std::string CacheFolder();    // $XDG_CACHE_HOME/QELdesk/
std::string DataFolder();     // $XDG_DATA_HOME/QELdesk/

std::string SettingsFileName();  // QELdesk.ini in the config folder
std::string SwapFileName();      // QELdesk.swp in the cache folder
std::string LogFileName();       // QELLog.txt in the data folder
std::string HistoryFileName();   // History.txt in the data folder
std::string DefaultThumbCacheFolder();

}  // namespace qeldesk
