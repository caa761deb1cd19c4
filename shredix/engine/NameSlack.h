// Scratch names that take up the free space of a folder.
#pragma once

#include <cstddef>
#include <string>

// A scratch name of `length` characters: X, the last four hexadecimal digits
// of the number (as many as fit), then X up to the length. It carries nothing
// of any name it replaces, and consecutive numbers give different names.
std::string FillName(size_t length, unsigned number);
