/*
 * Turns preview records into lines of text and back. Formatting escapes the tabs and line breaks
 * inside the text and the detail, so the only raw tabs left are the three separators. Parsing
 * relies on that to find the fields, and changes the caller's record only after all of them have
 * been accepted.
 */
#include "profile/PreviewRecord.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The letters of PreviewKind. A new kind must be added here too, or its lines are rejected when
// read.
const char kKinds[] = "GFDNKVRCWLPE";

void AppendEscaped(std::string& line, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c;
        }
    }
}

bool Unescape(const std::string& field, std::string& text) {
    text.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        if (++i == field.size()) return false;
        switch (field[i]) {
        case '\\': text += '\\'; break;
        case 't': text += '\t'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        default: return false;
        }
    }
    return true;
}

}  // namespace

std::string FormatPreviewRecord(const PreviewRecord& record) {
    std::string line(1, static_cast<char>(record.kind));
    line += '\t';
    char number[24];
    std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(record.number));
    line += number;
    line += '\t';
    AppendEscaped(line, record.text);
    line += '\t';
    AppendEscaped(line, record.detail);
    line += '\n';
    return line;
}

bool ParsePreviewRecord(const std::string& line, PreviewRecord& record) {
    // strchr also finds the terminating zero of kKinds, so a zero byte as the kind has to be
    // excluded separately.
    if (line.size() < 2 || line[1] != '\t' || !std::strchr(kKinds, line[0]) || line[0] == 0) return false;
    const size_t numberEnd = line.find('\t', 2);
    if (numberEnd == std::string::npos || numberEnd == 2) return false;
    const size_t textEnd = line.find('\t', numberEnd + 1);
    // A fourth tab cannot come from FormatPreviewRecord, so such a line is refused.
    if (textEnd == std::string::npos || line.find('\t', textEnd + 1) != std::string::npos) return false;
    ULONGLONG number = 0;
    for (size_t i = 2; i < numberEnd; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        number = number * 10 + static_cast<ULONGLONG>(line[i] - '0');
    }
    PreviewRecord parsed;
    parsed.kind = static_cast<PreviewKind>(line[0]);
    parsed.number = number;
    // Fields are split before they are unescaped; the other way round, an escaped tab would look
    // like a separator.
    if (!Unescape(line.substr(numberEnd + 1, textEnd - numberEnd - 1), parsed.text) ||
        !Unescape(line.substr(textEnd + 1), parsed.detail)) {
        return false;
    }
    record = parsed;
    return true;
}
