// A preview's records as a test receives them: the application object and
// the log report to one recording sink while it lives.
#pragma once

#include <string>
#include <vector>

#include "profile/PreviewRecord.h"
#include "shredix/app/ShredixApp.h"
#include "shredix/app/XLog.h"

class RecordingSink : public PreviewSink {
public:
    using PreviewSink::Report;
    void Report(const PreviewRecord& record) override { records.push_back(record); }

    // The records of one kind, each as "text" or "text|detail" (with a
    // detail) and "#number" (with a number).
    std::vector<std::string> Lines(PreviewKind kind) const {
        std::vector<std::string> lines;
        for (const PreviewRecord& record : records) {
            if (record.kind != kind) continue;
            std::string line = record.text;
            if (!record.detail.empty()) line += "|" + record.detail;
            if (record.number) line += "#" + std::to_string(record.number);
            lines.push_back(line);
        }
        return lines;
    }

    // Every record but the log's, in order, as Lines gives them after the
    // kind's letter ("G:My Run History", "K:HKEY_CURRENT_USER\...").
    std::vector<std::string> Findings() const {
        std::vector<std::string> lines;
        for (const PreviewRecord& record : records) {
            if (record.kind == PreviewKind::Log) continue;
            std::string line = std::string(1, static_cast<char>(record.kind)) + ":" + record.text;
            if (!record.detail.empty()) line += "|" + record.detail;
            if (record.number) line += "#" + std::to_string(record.number);
            lines.push_back(line);
        }
        return lines;
    }

    // The log lines as the log file would hold them (written in text mode:
    // every line break as CR LF).
    std::string LogText() const {
        std::string text;
        for (const PreviewRecord& record : records) {
            if (record.kind != PreviewKind::Log) continue;
            for (char c : record.text + "\n") text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        return text;
    }

    std::vector<PreviewRecord> records;
};

// A preview of the application object for as long as it lives: the object
// reports to the sink and the log's lines go there too.
class PreviewScope {
public:
    PreviewScope(ShredixApp& app, RecordingSink& sink) : app_(app) {
        app.preview = &sink;
        XLog::CaptureTo(&sink);
    }
    ~PreviewScope() {
        XLog::CaptureTo(nullptr);
        app_.preview = nullptr;
    }
    PreviewScope(const PreviewScope&) = delete;
    PreviewScope& operator=(const PreviewScope&) = delete;

private:
    ShredixApp& app_;
};

// A run's log body without the start and finish entries of its operations,
// which a preview leaves out (they carry the time).
inline std::string WithoutStartAndFinish(const std::string& body) {
    std::string kept;
    size_t at = 0;
    while (at < body.size()) {
        size_t end = body.find("\r\n", at);
        end = end == std::string::npos ? body.size() : end + 2;
        const std::string line = body.substr(at, end - at);
        // "<title> started MM/DD/YY at HH:MM:SS", "Shredixing finished MM/DD/YY at HH:MM:SS".
        const auto stamped = [&line](const char* word) {
            const size_t w = line.rfind(word);
            const size_t stamp = w == std::string::npos ? 0 : w + std::string(word).size();
            return w != std::string::npos && line.size() == stamp + 22 && line[stamp + 2] == '/' &&
                   line.compare(stamp + 8, 4, " at ") == 0;
        };
        if (!stamped(" started ") && !(line.compare(0, 11, "Shredixing ") == 0 && stamped(" finished ")))
            kept += line;
        at = end;
    }
    return kept;
}
