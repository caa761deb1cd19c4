/*
 * Sorts the stream of preview records into groups and produces the rows, totals and status texts
 * of the preview. Add puts each entry in the current group and counts it both there and in the
 * grand total, until an End record, OutputEnded or NotStarted takes state_ out of Running. Rows
 * are not stored: Locate works out the group and entry behind a row number from firstRows_, which
 * Add marks as stale. Cell builds on that, and Text on Cell, so the window and the copied text
 * agree.
 */
#include "wizard/PreviewList.h"

#include <algorithm>

#include "common/Format.h"

namespace {

// How an entry is set off from its group's row.
const char kIndent[] = "    ";

// The group of the lines that belong to no one item.
const char kWholeRun[] = "The Auto-Cleaner run as a whole";

// "1 file" or "3 files".
std::string Counted(ULONGLONG count, const char* one, const char* many) {
    // Zero takes the plural: "0 files".
    return FormatCount(count) + " " + (count == 1 ? one : many);
}

// The detail holds the value's name for a registry value and a description for database records. A
// registry value without a name is the key's default one. Kinds that are not entries give an empty
// text.
std::string WhatOf(const PreviewRecord& record) {
    switch (record.kind) {
    case PreviewKind::File: return "File";
    case PreviewKind::Folder: return "Folder, removed once empty";
    case PreviewKind::Link: return "Link, removed (its target is kept)";
    case PreviewKind::Key: return "Registry key";
    case PreviewKind::Value:
        return "Registry value " + (record.detail.empty() ? std::string("(Default)") : "\"" + record.detail + "\"");
    case PreviewKind::Records: return "Database records: " + record.detail;
    case PreviewKind::CacheEntry: return "Cache entry";
    case PreviewKind::Drive: return "Free space to wipe";
    case PreviewKind::Log: return "Log line";
    default: return std::string();
    }
}

// What number means depends on the kind: bytes for a file, a count for database records, free
// bytes for a drive.
std::string SizeOf(const PreviewRecord& record) {
    switch (record.kind) {
    case PreviewKind::File: return FormatByteSize(record.number);
    case PreviewKind::Records: return Counted(record.number, "record", "records");
    case PreviewKind::Drive: return FormatByteSize(record.number) + " free";
    default: return std::string();
    }
}

// A group with both files and drives shows the files' size only; the free space still appears in
// its summary.
std::string SizeOf(const PreviewTotals& totals) {
    if (totals.files > 0) return FormatByteSize(totals.fileBytes);
    if (totals.drives > 0) return FormatByteSize(totals.freeBytes) + " free";
    return std::string();
}

bool IsEntry(PreviewKind kind) {
    return kind != PreviewKind::Group && kind != PreviewKind::Progress && kind != PreviewKind::End;
}

}  // namespace

std::string FormatCount(ULONGLONG count) {
    std::string digits = Format("%llu", static_cast<unsigned long long>(count));
    // Works from the right, so the positions still to come do not shift: "1234567" becomes
    // "1234,567", then "1,234,567". Three digits or fewer get no comma.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string FormatByteSize(ULONGLONG bytes) {
    if (bytes < 1024) return Counted(bytes, "byte", "bytes");
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Starts in KB, so 1536 bytes give "1.5 KB". The loop below stops at the last unit; the
    // largest 64-bit count comes out as "16.0 EB".
    double value = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    // 1023.96 KB would read "1024.0 KB": it is shown as 1.0 MB.
    while (value >= 1023.95 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
        value /= 1024.0;
        ++unit;
    }
    return Format("%.1f %s", value, kUnits[unit]);
}

// One Records entry stands for many database records and adds its number; the other kinds add one
// each. A new kind needs a case here and a piece in Summary.
void PreviewTotals::Count(const PreviewRecord& record) {
    switch (record.kind) {
    case PreviewKind::File:
        ++files;
        fileBytes += record.number;
        break;
    case PreviewKind::Folder: ++folders; break;
    case PreviewKind::Link: ++links; break;
    case PreviewKind::Key: ++keys; break;
    case PreviewKind::Value: ++values; break;
    case PreviewKind::Records: records += record.number; break;
    case PreviewKind::CacheEntry: ++cacheEntries; break;
    case PreviewKind::Drive:
        ++drives;
        freeBytes += record.number;
        break;
    case PreviewKind::Log: ++logLines; break;
    default: break;
    }
}

// Names only what was counted, as in "3 files, 1 folder". The result is empty when nothing was,
// and TotalLine relies on that.
std::string PreviewTotals::Summary() const {
    std::vector<std::string> pieces;
    if (files) pieces.push_back(Counted(files, "file", "files"));
    if (folders) pieces.push_back(Counted(folders, "folder", "folders"));
    if (links) pieces.push_back(Counted(links, "link", "links"));
    if (keys) pieces.push_back(Counted(keys, "registry key", "registry keys"));
    if (values) pieces.push_back(Counted(values, "registry value", "registry values"));
    if (records) pieces.push_back(Counted(records, "database record", "database records"));
    if (cacheEntries) pieces.push_back(Counted(cacheEntries, "cache entry", "cache entries"));
    if (drives)
        pieces.push_back(Counted(drives, "drive", "drives") + " to wipe (" + FormatByteSize(freeBytes) + " free)");
    if (logLines) pieces.push_back(Counted(logLines, "log line", "log lines"));
    std::string summary;
    for (const std::string& piece : pieces) summary += (summary.empty() ? "" : ", ") + piece;
    return summary;
}

// The highest size_t value means that no group has been named yet. Add does not call back here for
// a Group record but sets current_, so the nested call ends. The reference holds only until
// groups_ grows.
PreviewList::Group& PreviewList::CurrentGroup() {
    if (current_ == static_cast<size_t>(-1)) {
        // Records before the first group's name: a group of their own.
        PreviewRecord unnamed;
        unnamed.kind = PreviewKind::Group;
        unnamed.text = "(no item named)";
        Add(unnamed);
    }
    return groups_[current_];
}

void PreviewList::Add(const PreviewRecord& record) {
    // Records that come after the end or after a failed start are dropped, so the final list and
    // its state stay fixed.
    if (state_ != State::Running) return;
    firstRowsValid_ = false;
    switch (record.kind) {
    case PreviewKind::Group: {
        // An empty name stands for what the run says of itself (its summaries).
        const std::string name = record.text.empty() ? kWholeRun : record.text;
        const auto known = groupByName_.find(name);
        // A name seen before continues its old group, so new entries can land above rows already
        // shown.
        if (known != groupByName_.end()) {
            current_ = known->second;
        } else {
            // Taken before the push, the size is the new group's index. Indexes stay valid when
            // the vector moves its elements.
            current_ = groups_.size();
            groupByName_[name] = current_;
            groups_.push_back(Group{name, PreviewTotals(), {}});
        }
        return;
    }
    case PreviewKind::Progress:
        progress_ = record.text;
        return;
    case PreviewKind::End:
        // An End record with 1 reports a full walk, any other number one that was cut short.
        state_ = record.number == 1 ? State::Complete : State::Stopped;
        return;
    default:
        break;
    }
    if (!IsEntry(record.kind)) return;
    Group& group = CurrentGroup();
    group.entries.push_back(record);
    // Both totals count the same record, so the grand total stays the sum of the groups.
    group.totals.Count(record);
    totals_.Count(record);
    ++entries_;
}

void PreviewList::OutputEnded(bool stopAsked) {
    // A state set by an End record stands. Without one, the output broke off: after a request to
    // stop that is Stopped, otherwise EndedEarly.
    if (state_ == State::Running) state_ = stopAsked ? State::Stopped : State::EndedEarly;
}

// The reason must be a full sentence, since StatusLine puts another after it.
void PreviewList::NotStarted(const std::string& reason) {
    state_ = State::NotStarted;
    failure_ = reason;
}

// The row must be below RowCount, which the callers check. Entry -1 means the group's own row.
// With groups of 2, 0 and 3 entries the first rows are 0, 3 and 4: row 3 is the second group's own
// row, and row 5 gives the third group and entry 5 - 4 - 1 = 0.
void PreviewList::Locate(size_t row, size_t& group, ptrdiff_t& entry) const {
    // Rebuilt at the first read after a change, so a batch of records costs one pass.
    if (!firstRowsValid_) {
        firstRows_.resize(groups_.size());
        size_t next = 0;
        for (size_t i = 0; i < groups_.size(); ++i) {
            firstRows_[i] = next;
            // One row for the group itself, then its entries.
            next += 1 + groups_[i].entries.size();
        }
        firstRowsValid_ = true;
    }
    // The last group whose first row is not after the row.
    group = static_cast<size_t>(std::upper_bound(firstRows_.begin(), firstRows_.end(), row) - firstRows_.begin()) - 1;
    entry = static_cast<ptrdiff_t>(row - firstRows_[group]) - 1;
}

bool PreviewList::IsGroupRow(size_t row) const {
    if (row >= RowCount()) return false;
    size_t group = 0;
    ptrdiff_t entry = 0;
    Locate(row, group, entry);
    return entry < 0;
}

std::string PreviewList::Cell(size_t row, Column column) const {
    // A row past the end gives an empty text instead of reading outside the groups.
    if (row >= RowCount()) return std::string();
    size_t groupIndex = 0;
    ptrdiff_t entry = 0;
    Locate(row, groupIndex, entry);
    const Group& group = groups_[groupIndex];
    if (entry < 0) {
        switch (column) {
        case kNameColumn: return group.name;
        case kSizeColumn: return SizeOf(group.totals);
        case kWhatColumn: return group.totals.Summary();
        default: return std::string();
        }
    }
    const PreviewRecord& record = group.entries[static_cast<size_t>(entry)];
    switch (column) {
    case kNameColumn: return kIndent + record.text;
    case kSizeColumn: return SizeOf(record);
    case kWhatColumn: return WhatOf(record);
    default: return std::string();
    }
}

std::string PreviewList::TotalLine() const {
    const std::string summary = totals_.Summary();
    if (summary.empty()) return "Total: nothing would be destroyed.";
    // A size is given only when there are files, as in "Total: 1.5 MB in 3 files, 1 folder."
    if (totals_.files == 0) return "Total: " + summary + ".";
    return "Total: " + FormatByteSize(totals_.fileBytes) + " in " + summary + ".";
}

std::string PreviewList::StatusLine() const {
    const std::string nothingDone = " Nothing has been saved or destroyed.";
    switch (state_) {
    case State::Running:
        if (progress_.empty()) return "Looking for what the Auto-Cleaner would destroy...";
        // Counts entries only, so it is lower than the number of rows, which includes the groups'
        // own.
        return "Looking at " + progress_ + " (" + Counted(entries_, "entry", "entries") + " so far)";
    case State::Complete: return "Complete: this is what the Auto-Cleaner would destroy." + nothingDone;
    case State::Stopped: return "Stopped: the list holds what was found before Cancel." + nothingDone;
    case State::EndedEarly:
        return "Shredix ended before the list was complete: the list holds what it reported." + nothingDone;
    case State::NotStarted: return "The preview could not be started: " + failure_ + nothingDone;
    }
    return std::string();
}

std::string PreviewList::Text() const {
    std::string text;
    const size_t rows = RowCount();
    for (size_t row = 0; row < rows; ++row) {
        std::string line = Cell(row, kNameColumn);
        const std::string size = Cell(row, kSizeColumn);
        const std::string what = Cell(row, kWhatColumn);
        // An empty size still gets its tab when "what" follows, which keeps "what" in the third
        // column when pasted into a table.
        if (!size.empty() || !what.empty()) line += "\t" + size;
        if (!what.empty()) line += "\t" + what;
        text += line + "\r\n";
    }
    // The status goes along, so a copy of an unfinished list says that it is one.
    text += TotalLine() + "\r\n";
    text += StatusLine() + "\r\n";
    return text;
}
