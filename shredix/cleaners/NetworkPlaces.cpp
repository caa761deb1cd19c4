// The network places cleaner: the NetHood folder's contents, the folder kept.
#include "shredix/app/ShredixApp.h"

bool ShredixApp::ClearNetworkPlaces() {
    try {
        if (!config.cleanNetworkPlaces) return true;
        const std::string folder = config.GetNetHoodFolder();
        if (!folder.empty()) DestroyFolder(folder, config.passes, false);
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearNetworkPlaces()");
        return false;
    }
    return true;
}
