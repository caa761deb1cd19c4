// Matching long names against wildcard patterns.
#include "shredix/engine/NamePattern.h"

#include <vector>

#include "common/Text.h"
#include "shredix/engine/FileIdentity.h"

namespace {

// One character of a name: one UTF-16 unit, or a surrogate pair.
using Character = std::wstring;

std::vector<Character> CharactersOf(const std::wstring& text) {
    std::vector<Character> characters;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t unit = text[i];
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        characters.push_back(text.substr(i, pair ? 2 : 1));
        if (pair) ++i;
    }
    return characters;
}

wchar_t UpperAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

// The same character but for letter case, as the file system compares names.
bool SameCharacter(const Character& a, const Character& b) {
    if (a == b) return true;
    if (a.size() != 1 || b.size() != 1) return false;
    if (a[0] < 0x80 && b[0] < 0x80) return UpperAscii(a[0]) == UpperAscii(b[0]);
    const auto compare = ExtendedFileApi::Get().compareStringOrdinal;
    if (compare) return compare(a.c_str(), 1, b.c_str(), 1, TRUE) == CSTR_EQUAL;
    // Older systems: only the exact character (a narrower match, never a wider one).
    return false;
}

bool IsStar(const Character& c) { return c.size() == 1 && c[0] == L'*'; }
bool IsQuestion(const Character& c) { return c.size() == 1 && c[0] == L'?'; }

}  // namespace

bool NameMatchesPattern(const std::string& pattern, const std::string& name) {
    if (pattern == "*" || pattern == "*.*") return !name.empty();
    const std::vector<Character> p = CharactersOf(Wide(pattern));
    const std::vector<Character> n = CharactersOf(Wide(name));
    if (p.empty() || n.empty()) return false;
    // The classic walk: on a mismatch go back to the last '*' and let it
    // take one character more.
    size_t pi = 0, ni = 0;
    size_t starAt = std::string::npos, resumeAt = 0;
    while (ni < n.size()) {
        if (pi < p.size() && IsStar(p[pi])) {
            starAt = pi++;
            resumeAt = ni;
        } else if (pi < p.size() && (IsQuestion(p[pi]) || SameCharacter(p[pi], n[ni]))) {
            ++pi;
            ++ni;
        } else if (starAt != std::string::npos) {
            pi = starAt + 1;
            ni = ++resumeAt;
        } else {
            return false;
        }
    }
    while (pi < p.size() && IsStar(p[pi])) ++pi;
    return pi == p.size();
}

bool PatternTakesAnyName(const std::string& pattern) {
    return pattern.find_first_of("*?") != std::string::npos &&
           pattern.find_first_not_of("*?.") == std::string::npos;
}
