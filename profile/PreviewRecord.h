// A preview of the Auto-Cleaner: what a run with the given settings would
// destroy and what it would leave, as the main program finds it and the
// wizard shows it. The main program walks exactly as a run would and reports
// each finding here instead of acting on it; the records travel between the
// two programs as lines of text.
#pragma once

#include <windows.h>

#include <string>

enum class PreviewKind : char {
    Group = 'G',       // the item the records after it belong to (its name or path)
    File = 'F',        // a file that would be destroyed: text its path, number its size in bytes
    Folder = 'D',      // a folder that would be removed once it is empty: text its path
    Link = 'N',        // a link that would be removed itself, its target kept: text the link
    Key = 'K',         // a registry key that would be removed: text the full key name
    Value = 'V',       // a registry value that would be removed: text the key, detail the value's name
    Records = 'R',     // database records that would be deleted: text the database, detail
                       // the kind of record, number how many
    CacheEntry = 'C',  // an entry of a browser cache index: text its address
    Drive = 'W',       // a drive whose free space would be wiped: text "X:\", number the free bytes
    Log = 'L',         // a line the run's log would hold: what would be left, and why
    Progress = 'P',    // where the preview is now: text a path or a place
    End = 'E',         // the last record: number 1 when the preview is complete, 0 when stopped
};

struct PreviewRecord {
    PreviewKind kind = PreviewKind::Log;
    std::string text;
    ULONGLONG number = 0;
    std::string detail;
};

// One line ending in '\n': the kind's letter, the number, the text and the
// detail, separated by tabs; backslash, tab, line feed and carriage return
// in the text and the detail are written as "\\", "\t", "\n" and "\r".
std::string FormatPreviewRecord(const PreviewRecord& record);
// Reads one such line (without its '\n'); false when it is not a record.
bool ParsePreviewRecord(const std::string& line, PreviewRecord& record);

// Where a preview's records go.
class PreviewSink {
public:
    virtual ~PreviewSink() = default;
    virtual void Report(const PreviewRecord& record) = 0;
    void Report(PreviewKind kind, const std::string& text, ULONGLONG number = 0,
                const std::string& detail = std::string()) {
        PreviewRecord record;
        record.kind = kind;
        record.text = text;
        record.number = number;
        record.detail = detail;
        Report(record);
    }
};
