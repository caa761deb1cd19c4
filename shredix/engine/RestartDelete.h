// Removal of files at the next restart, for files the system keeps open.
#pragma once

#include <string>
#include <vector>

// Hands every path to the platform for removal at the next restart: delayed
// moves on the NT family, NUL lines in WININIT.INI on the 9x family. True when
// all were handed over (or there were none).
bool ScheduleDeletesAtRestart(const std::vector<std::string>& paths);

// NT family: one delayed move per path, stopping at the first failure.
bool ScheduleDelayedMoves(const std::vector<std::string>& paths);

// 9x family: adds "NUL=<short path>" lines directly after the [rename] header
// of WININIT.INI in the given Windows folder, keeping every other line.
bool AddWininitDeletes(const std::string& windowsFolder, const std::vector<std::string>& paths);
