// The network places cleaner: the NetHood folder's contents, the folder kept.
#include "shredix/app/ShredixApp.h"

bool ShredixApp::ClearNetworkPlaces() {
    try {
        if (!config.cleanNetworkPlaces) return true;
        // In a preview the engine's walk reports what the folder holds.
        if (Previewing()) preview->Report(PreviewKind::Group, "My Network Places History");
        const std::string folder = config.GetNetHoodFolder();
        if (!folder.empty()) DestroyFolder(folder, config.passes, false);
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearNetworkPlaces()");
        return false;
    }
    return true;
}
