// Scratch names that take up the free space of a folder.
#pragma once

#include <cstddef>
#include <string>

// A scratch name of `length` characters: X, the last four hexadecimal digits
// of the number (as many as fit), then X up to the length. It carries nothing
// of any name it replaces, and consecutive numbers give different names.
std::string FillName(size_t length, unsigned number);

// The root of the volume a full path lies on, as its name tells it: X:\ for a
// path on drive X, \\server\share\ for a path on a share (the same behind the
// \\?\ and \\?\UNC\ prefixes); empty for anything else. Before Windows 2000
// the system cannot say more: a volume is a drive or a share there.
std::string VolumeRootByName(const std::string& path);
