/*
 * Turns a profile's settings into name=value text and reads such text back into a profile. Writer
 * and reader share one flag table and the same functions for numbering list entries, so a name
 * added to the table is handled on both sides. The reader first splits the text into lines, then
 * checks them into local copies, and assigns to the profile only at the end.
 */
#include "profile/SettingsText.h"

#include <cstdlib>
#include <iterator>
#include <vector>

#include "profile/ShredixConfig.h"

namespace {

// The options stored as flags; the catalogue items follow them.
const CatalogueItem kOptionFlags[] = {
    {"Confirm", &ShredixConfig::confirm},
    {"UI", &ShredixConfig::showProgress},
    {"Log", &ShredixConfig::writeLog},
    {"Can", &ShredixConfig::desktopCan},
    {"Close Browser", &ShredixConfig::closeBrowser},
};

std::vector<CatalogueItem> Flags() {
    std::vector<CatalogueItem> flags(std::begin(kOptionFlags), std::end(kOptionFlags));
    flags.insert(flags.end(), std::begin(kCatalogueItems), std::end(kCatalogueItems));
    return flags;
}

const char kPasses[] = "Passes";

// Whether the name is that of the next value of a list ("Folder3" after two).
bool IsNextOf(const std::string& name, std::string (*valueName)(int), const std::vector<std::string>& list) {
    // The list's size picks the one name accepted next, so a gap, a repeat or a wrong order in the
    // numbering matches nothing and the text is refused.
    return name == valueName(static_cast<int>(list.size() + 1));
}

}  // namespace

std::string SettingsText(const ShredixConfig& config) {
    std::string text;
    for (const CatalogueItem& flag : Flags()) {
        text += flag.name;
        text += config.*flag.flag ? "=1\n" : "=0\n";
    }
    text += std::string(kPasses) + "=" + std::to_string(config.passes) + "\n";
    for (size_t i = 0; i < config.customItems.size(); ++i)
        text += CustomItemValueName(static_cast<int>(i + 1)) + "=" + config.customItems[i] + "\n";
    for (size_t i = 0; i < config.wipeDrives.size(); ++i)
        text += WipeDriveValueName(static_cast<int>(i + 1)) + "=" + config.wipeDrives[i] + "\n";
    // ReadSettingsText refuses text without this empty line, which is how it tells complete text
    // from text cut short.
    text += "\n";
    return text;
}

bool ReadSettingsText(const std::string& text, ShredixConfig& config) {
    std::vector<std::pair<std::string, std::string>> lines;
    size_t at = 0;
    bool ended = false;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Dropped before the empty test, so that a line holding only "\r" also ends the settings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            ended = true;
            break;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) return false;
        // Split at the first '=', so "Folder1=C:\a=b" keeps "C:\a=b" as its value.
        lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    if (!ended) return false;

    // Read into flags and lists of our own first: nothing changes unless all of it is sound.
    const std::vector<CatalogueItem> names = Flags();
    std::vector<BOOL> flags(names.size());
    // Starting from the current values means a flag or pass count the text leaves out stays as it
    // is.
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = config.*names[i].flag;
    int passes = config.passes;
    std::vector<std::string> custom, drives;
    for (const auto& line : lines) {
        const std::string& name = line.first;
        const std::string& value = line.second;
        bool known = false;
        for (size_t i = 0; i < flags.size() && !known; ++i) {
            if (name != names[i].name) continue;
            if (value != "0" && value != "1") return false;
            flags[i] = value == "1" ? TRUE : FALSE;
            known = true;
        }
        if (known) continue;
        if (name == kPasses) {
            char* end = nullptr;
            const long number = std::strtol(value.c_str(), &end, 10);
            // strtol stops at the 'x' of "12x", which *end catches; an empty value leaves *end at
            // zero and needs its own test.
            if (value.empty() || *end != '\0' || number < 0 || number > 1000) return false;
            passes = static_cast<int>(number);
        } else if (IsNextOf(name, CustomItemValueName, custom)) {
            custom.push_back(value);
        } else if (IsNextOf(name, WipeDriveValueName, drives)) {
            drives.push_back(value);
        } else {
            return false;
        }
    }
    for (size_t i = 0; i < flags.size(); ++i) config.*names[i].flag = flags[i];
    config.passes = passes;
    // Both lists are replaced, not merged: text with no entries for a list empties it.
    config.customItems = custom;
    config.wipeDrives = drives;
    return true;
}
