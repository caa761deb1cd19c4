// The profile's stored settings as text, one "name=value" line each under
// the names the registry holds them by, and an empty line at the end: how
// the wizard hands its pages' settings, saved or not, to the main program.
#pragma once

#include <string>

class ShredixConfig;

std::string SettingsText(const ShredixConfig& config);
// Takes the settings from such text (the lines up to the first empty one);
// a name it does not know, or a malformed line, refuses the whole text and
// leaves the profile as it was.
bool ReadSettingsText(const std::string& text, ShredixConfig& config);
