// What a preview of the Auto-Cleaner found, as the main program reports it:
// grouped by item (a group named again takes the records after it back into
// that group), with each group's totals and the whole list's, laid out as the
// rows the preview window shows and as the text it copies.
#pragma once

#include <windows.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "profile/PreviewRecord.h"

// What a group, or the whole list, would lose.
struct PreviewTotals {
    ULONGLONG files = 0;
    ULONGLONG fileBytes = 0;
    ULONGLONG folders = 0;
    ULONGLONG links = 0;
    ULONGLONG keys = 0;
    ULONGLONG values = 0;
    ULONGLONG records = 0;
    ULONGLONG cacheEntries = 0;
    ULONGLONG drives = 0;
    ULONGLONG freeBytes = 0;
    ULONGLONG logLines = 0;

    void Count(const PreviewRecord& record);
    // "3 files, 1 folder, 2 registry values, 1 drive to wipe (12.0 GB free)";
    // empty when there is nothing.
    std::string Summary() const;
};

// "0 bytes", "1 byte", "900 bytes", "1.5 KB", "12.3 MB", "1.2 GB", "3.0 TB".
std::string FormatByteSize(ULONGLONG bytes);
// "50,000".
std::string FormatCount(ULONGLONG count);

class PreviewList {
public:
    enum class State { Running, Complete, Stopped, EndedEarly, NotStarted };
    enum Column { kNameColumn, kSizeColumn, kWhatColumn, kColumnCount };

    // One record of the main program, in the order it wrote them. After the
    // End record the list takes no more.
    void Add(const PreviewRecord& record);
    // The main program's output ended. Without an End record before it, the
    // list is stopped when a stop was asked for, and ended early otherwise.
    void OutputEnded(bool stopAsked);
    // The preview could not be started; reason says why.
    void NotStarted(const std::string& reason);

    State GetState() const { return state_; }
    bool Running() const { return state_ == State::Running; }

    // A row for each group followed by a row for each of its entries.
    size_t RowCount() const { return groups_.size() + entries_; }
    bool IsGroupRow(size_t row) const;
    std::string Cell(size_t row, Column column) const;

    size_t EntryCount() const { return entries_; }
    const PreviewTotals& Totals() const { return totals_; }
    // "Total: 12.5 KB in 3 files, 1 folder", or that nothing would be destroyed.
    std::string TotalLine() const;
    // Where the walk is, how far it got, or how it ended.
    std::string StatusLine() const;
    // Every row (cells separated by tabs, entries indented), the total line
    // and the status line, each ended by CR LF: what Copy puts on the clipboard.
    std::string Text() const;

private:
    struct Group {
        std::string name;
        PreviewTotals totals;
        std::vector<PreviewRecord> entries;
    };
    // The group of a row and the entry in it (-1 for the group's own row).
    void Locate(size_t row, size_t& group, ptrdiff_t& entry) const;
    Group& CurrentGroup();

    std::vector<Group> groups_;
    std::map<std::string, size_t> groupByName_;
    size_t current_ = static_cast<size_t>(-1);
    size_t entries_ = 0;
    PreviewTotals totals_;
    State state_ = State::Running;
    std::string progress_;
    std::string failure_;
    // The first row of each group, worked out again after the list changed.
    mutable std::vector<size_t> firstRows_;
    mutable bool firstRowsValid_ = false;
};
