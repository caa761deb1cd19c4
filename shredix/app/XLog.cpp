#include "shredix/app/XLog.h"

#include "shredix/engine/Shredix.h"

#include <cstdio>
#include <memory>

namespace {

std::string& LogPath() {
    static std::string path = "Shredix.log";
    return path;
}

// Whether this process made the file at the current path. Only such a file is
// ever deleted: a Shredix.log that merely lies in the current folder is the
// user's.
bool& WroteLogFile() {
    static bool wrote = false;
    return wrote;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using UniqueStdFile = std::unique_ptr<FILE, FileCloser>;

PreviewSink*& Capture() {
    static PreviewSink* sink = nullptr;
    return sink;
}

// Appends one entry; dropped when logging is off or the file cannot be opened.
void Append(const std::string& entry) {
    if (Capture()) {
        // One record per line of the file (an entry may hold several, as
        // the system's error texts end in a line break of their own).
        size_t at = 0;
        while (at < entry.size()) {
            size_t end = entry.find('\n', at);
            if (end == std::string::npos) end = entry.size();
            std::string line = entry.substr(at, end - at);
            while (!line.empty() && line.back() == '\r') line.pop_back();
            Capture()->Report(PreviewKind::Log, line);
            at = end + 1;
        }
        return;
    }
    const std::string& path = LogPath();
    if (path.empty()) return;
    UniqueStdFile file(std::fopen(path.c_str(), "at"));
    if (!file) return;
    std::fputs(entry.c_str(), file.get());
}

// "<date> at <time>" from one reading of the clock.
std::string DateAtTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return XLog::FormatDate(now) + " at " + XLog::FormatTime(now);
}

}  // namespace

XLog::~XLog() = default;

const std::string& XLog::Path() { return LogPath(); }

std::string XLog::FormatDate(const SYSTEMTIME& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%02u", time.wMonth, time.wDay, time.wYear % 100u);
    return text;
}

std::string XLog::FormatTime(const SYSTEMTIME& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", time.wHour, time.wMinute, time.wSecond);
    return text;
}

void XLog::CaptureTo(PreviewSink* sink) { Capture() = sink; }

void XLog::SetPath(const std::string& path) {
    if (Capture()) return;
    std::string& current = LogPath();
    if (_stricmp(path.c_str(), current.c_str()) == 0) return;
    if (WroteLogFile()) DeleteFileA(current.c_str());
    current = path;
    WroteLogFile() = false;
    if (current.empty()) return;
    UniqueStdFile file(std::fopen(current.c_str(), "wt"));
    if (!file) return;
    WroteLogFile() = true;
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::fprintf(file.get(), "%s %s\n", FormatDate(now).c_str(), FormatTime(now).c_str());
}

void XLog::Disable() {
    if (Capture()) return;
    std::string& current = LogPath();
    if (current.empty()) return;
    if (WroteLogFile()) DeleteFileA(current.c_str());
    WroteLogFile() = false;
    current.clear();
}

void XLog::Write(const std::string& text) { Append(text + "\n"); }

void XLog::WriteError(const std::string& text, DWORD code) {
    char head[64];
    std::snprintf(head, sizeof head, ". Error Code: 0x%lX System Error: ",
                  static_cast<unsigned long>(code));
    Append(text + head + SystemErrorText(code) + "\n");
}

void XLog::WriteStarted(const char* title) {
    if (Capture()) return;
    const char* name = title ? title : "Shredixing";
    Append(std::string(name) + " started " + DateAtTime() + "\n");
}

void XLog::WriteFinished() {
    if (Capture()) return;
    Append("Shredixing finished " + DateAtTime() + "\n");
}
