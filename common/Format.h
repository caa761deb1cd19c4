// printf-style formatting into a string of the right length. The format is
// always a constant of the program; paths and user texts go in as arguments,
// never as the format.
#pragma once

#include <cstdio>
#include <string>

template <typename... Args>
std::string Format(const char* format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, args...);
    text.resize(static_cast<size_t>(length));
    return text;
}
