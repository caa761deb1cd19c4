// Where the Recycle Bin keeps an item and the record of where it came from,
// for each way the systems store them. Text only: nothing here looks at a
// drive, so every path is derived the same way wherever it runs.
//
//   X:\$Recycle.Bin\<SID>\$RAB12CD.txt   the item; its record $IAB12CD.txt
//                                        beside it (Windows Vista and later)
//   X:\RECYCLER\<SID>\Dc4.doc            the item; the records of all the
//                                        folder's items in INFO2 (NT family)
//   X:\RECYCLED\DC3.TXT                  the same without a folder per user
//                                        (the 9x family, FAT drives); the
//                                        first systems call the index INFO
//   <trash>\files\NAME                   the item; its record
//                                        <trash>\info\NAME.trashinfo
//                                        (the desktop's trash folder, where
//                                        Wine keeps the Recycle Bin)
#pragma once

#include <string>

enum class BinLayout {
    PerItemRecords,  // $Recycle.Bin\<SID>
    UserIndex,       // RECYCLER\<SID>
    SharedIndex,     // RECYCLED
};

// One item of a Windows Recycle Bin: the drive's root ("C:\"), how the bin is
// laid out there, the owner's SID (not for SharedIndex) and the stored name.
struct BinEntry {
    std::string root;
    BinLayout layout = BinLayout::PerItemRecords;
    std::string sid;
    std::string name;
};

// The paths that hold one item: the item itself, its own record (empty
// where there is none) and the index that records it with the other items of
// its folder (empty where there is none).
struct StoredItem {
    std::string item;
    std::string record;
    std::string index;
};

StoredItem StoredPaths(const BinEntry& entry);

// Reads a path of a stored item, as the shell gives it for parsing, into its
// parts. False for anything that is not exactly an item of a Recycle Bin
// folder at a drive's root: a record or index, a path below an item, a name
// with wildcards, a folder of the same name elsewhere.
bool ParseBinPath(const std::string& path, BinEntry& entry);

// Older shells give an item's original name for parsing; its file-system path
// ends in the stored name ("...\DC3.TXT", D, the letter of the drive that
// holds it, a number). False unless the name has that form.
bool ParseStoredNameOf(const std::string& fileSystemPath, BinEntry& entry);

// The item and record of an entry of the desktop's trash folder.
StoredItem TrashPaths(const std::string& trashFolder, const std::string& storedName);

// The original path a .trashinfo record holds (its "Path" key in the
// "[Trash Info]" group), percent-decoded: bytes in the system's own character
// set. Empty when the record has none.
std::string TrashInfoOrigin(const std::string& recordText);
std::string PercentDecoded(const std::string& text);
