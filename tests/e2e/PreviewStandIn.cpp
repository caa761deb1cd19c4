// Stands in for SHREDIX.EXE /PREVIEW in the wizard's tests: reads the settings
// from its standard input (up to the empty line) and answers with a planted
// list of preview records on its standard output. Beside itself it leaves
// what it was given: preview-command.txt (its command line, its current
// folder, its process id, and whether the main program would accept the
// settings) and preview-settings.txt (the settings as received).
//
// preview-plan.txt beside it chooses the list:
//   short     a few records of every kind, a group named twice, a line that
//             is not a record; My Run History's group only when the settings
//             tick it; then End 1
//   long      50,000 File records in batches, with progress between them;
//             when its input is closed it notes preview-stopped.txt and ends
//             with End 0
//   stubborn  as long, but deaf to its input being closed: it never ends
//             by itself
#include <windows.h>

#include <cstdio>
#include <string>

#include "profile/PreviewRecord.h"
#include "profile/SettingsText.h"
#include "profile/ShredixConfig.h"

namespace {

std::string Beside(const char* name) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path = self;
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

void WriteNote(const char* name, const std::string& text) {
    FILE* file = std::fopen(Beside(name).c_str(), "wb");
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::string ReadNote(const char* name) {
    std::string text;
    FILE* file = std::fopen(Beside(name).c_str(), "rb");
    if (!file) return text;
    char buffer[256];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// Set once the standard input has ended (the wizard closed its end).
volatile LONG inputEnded = 0;

DWORD WINAPI WatchInput(void*) {
    char byte[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), byte, sizeof byte, &got, nullptr) && got > 0) {
    }
    InterlockedExchange(&inputEnded, 1);
    return 0;
}

// The settings: everything up to and including the first empty line.
std::string ReadSettings() {
    std::string text;
    char byte = 0;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got == 1) {
        text += byte;
        if (text == "\n" || (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)) break;
    }
    return text;
}

// Writes the lines at once; false once nobody reads them any more.
bool Send(const std::string& lines) {
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), lines.data(), static_cast<DWORD>(lines.size()), &written,
                     nullptr) &&
           written == lines.size();
}

std::string Record(PreviewKind kind, const std::string& text, ULONGLONG number = 0, const std::string& detail = "") {
    PreviewRecord record;
    record.kind = kind;
    record.text = text;
    record.number = number;
    record.detail = detail;
    return FormatPreviewRecord(record);
}

const char kTemp[] = "C:\\Users\\Alex\\AppData\\Local\\Temp\\";

void SendShortList(const std::string& settings) {
    using K = PreviewKind;
    const std::string temp = kTemp;
    const std::string firefox = "C:\\Users\\Alex\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\demo.default\\";
    std::string lines;
    lines += Record(K::Group, "My Temporary Files");
    lines += Record(K::Progress, temp);
    lines += Record(K::File, temp + "setup.log", 1024);
    lines += Record(K::File, temp + "~DF3A1.tmp", 2048000);
    lines += Record(K::Folder, temp + "unpacked");
    lines += Record(K::Link, temp + "shared");
    lines += Record(K::Log, "Link " + temp + "shared to D:\\Shared was not followed and is left in place.");
    lines += "this line is not a record\n";
    lines += Record(K::Group, "My Temporary Internet Files");
    lines += Record(K::CacheEntry, "http://bank.example/logo.png");
    lines += Record(K::File, firefox + "cache2\\entries\\5F3C0D", 30000);
    lines += Record(K::Group, "My Cookies");
    lines += Record(K::Records, firefox + "cookies.sqlite", 42, "cookies");
    lines += Record(K::Group, "My Temporary Files");
    lines += Record(K::File, temp + "late.tmp", 300);
    if (settings.find("\nMy Run History=1\n") != std::string::npos) {
        const std::string runMru = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU";
        lines += Record(K::Group, "My Run History");
        lines += Record(K::Value, runMru, 0, "a");
        lines += Record(K::Value, runMru, 0, "MRUList");
        lines += Record(K::Key, runMru + "\\Old");
    }
    lines += Record(K::Group, "C:\\Work\\drafts\\*.bak");
    lines += Record(K::File, "C:\\Work\\drafts\\plan.bak", 4096);
    lines += Record(K::Group, "Free space of C:");
    lines += Record(K::Drive, "C:\\", 12884901888ULL);
    lines += Record(K::End, "", 1);
    Send(lines);
}

// 50,000 files, 500 at a time. Returns when they are all sent, when the
// input ends (unless deaf to it) or when nobody reads any more.
void SendLongList(bool hearsInput) {
    const int kFiles = 50000;
    const int kBatch = 500;
    if (!Send(Record(PreviewKind::Group, "My Temporary Files"))) return;
    for (int first = 0; first < kFiles; first += kBatch) {
        if (hearsInput && inputEnded) {
            WriteNote("preview-stopped.txt", "stopped after " + std::to_string(first) + " files\n");
            Send(Record(PreviewKind::End, "", 0));
            return;
        }
        std::string lines;
        char name[MAX_PATH];
        for (int i = first; i < first + kBatch; ++i) {
            std::snprintf(name, sizeof name, "%scache\\file%05d.tmp", kTemp, i);
            lines += Record(PreviewKind::File, name, 1000 + static_cast<ULONGLONG>(i));
        }
        lines += Record(PreviewKind::Progress, name);
        if (!Send(lines)) return;
        Sleep(40);
    }
    if (hearsInput) Send(Record(PreviewKind::End, "", 1));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    const std::string settings = ReadSettings();
    ShredixConfig config;
    const bool accepted = ReadSettingsText(settings, config);
    WriteNote("preview-settings.txt", settings);
    WriteNote("preview-command.txt", std::string(GetCommandLineA()) + "\n" + folder + "\n" +
                                         std::to_string(GetCurrentProcessId()) + "\n" +
                                         (accepted ? "accepted" : "refused") + "\n");
    DWORD watcher = 0;
    CloseHandle(CreateThread(nullptr, 0, WatchInput, nullptr, 0, &watcher));

    const std::string plan = ReadNote("preview-plan.txt");
    if (plan == "long") {
        SendLongList(true);
    } else if (plan == "stubborn") {
        SendLongList(false);
        for (;;) Sleep(1000);
    } else {
        SendShortList(settings);
    }
    return 0;
}
