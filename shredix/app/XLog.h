// The activity log: a text file recreated at every start, one entry appended
// (and the file closed again) at a time. Failures are silent.
#pragma once

#include <windows.h>

#include <string>

class PreviewSink;

class XLog {
public:
    XLog() = default;
    virtual ~XLog();
    XLog(const XLog&) = delete;
    XLog& operator=(const XLog&) = delete;

    // Makes path the log file and starts it afresh with the header entry.
    static void SetPath(const std::string& path);
    // Removes the log file and stops logging for the rest of the process.
    static void Disable();
    static void Write(const std::string& text);
    static void WriteError(const std::string& text, DWORD code);
    static void WriteStarted(const char* title);
    static void WriteFinished();

    static const std::string& Path();

    // A preview: from here on no file is made, written or removed; each
    // entry goes to the sink as a line the log would hold (the start and
    // finish entries, which carry the time, are left out). Null ends it.
    static void CaptureTo(PreviewSink* sink);

    // "MM/DD/YY" and "HH:MM:SS" of the local time.
    static std::string FormatDate(const SYSTEMTIME& time);
    static std::string FormatTime(const SYSTEMTIME& time);
};
