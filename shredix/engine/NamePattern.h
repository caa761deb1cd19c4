// What a wildcard pattern matches: decided here, on long names only.
//
// The system's own search matches a pattern against an entry's short (8.3)
// name as well: "*.doc" finds "thesis.docx" through "THES~NHM.DOC", "*.tmp"
// finds "report.tmpl". A shredder may take only what the pattern says, so
// every listing through a pattern lists the whole folder and keeps the
// entries whose long name matches, by these rules:
//   '*'   any run of characters, none included;
//   '?'   exactly one character;
//   "*.*" every name (with or without a dot), as the system has always read it;
//   anything else stands for itself, letter case aside.
#pragma once

#include <string>

// The long name matches the pattern.
bool NameMatchesPattern(const std::string& pattern, const std::string& name);

// The pattern is made of wildcards and dots alone: whatever its spelling, it
// takes (nearly) every entry of the folder it is applied to.
bool PatternTakesAnyName(const std::string& pattern);
