// The one profile the wizard edits: built during static initialisation,
// before the application object runs, and shared by the sheet and its pages.
#pragma once

#include "profile/ShredixConfig.h"

extern ShredixConfig theProfile;
