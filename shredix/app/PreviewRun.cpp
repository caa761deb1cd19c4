#include "shredix/app/PreviewRun.h"

#include <windows.h>
#include <objbase.h>

#include <string>

#include "common/Owners.h"
#include "profile/PreviewRecord.h"
#include "profile/SettingsText.h"
#include "profile/ShredixConfig.h"
#include "shredix/app/ShredixApp.h"
#include "shredix/app/XLog.h"
#include "shredix/ui/ShredixUI.h"

namespace {

// Records written to a pipe in batches: at once for the first ones and for
// the end, else when enough are waiting or some time has passed, so that the
// reader sees the list grow without a write per file.
class PipeSink : public PreviewSink {
public:
    explicit PipeSink(HANDLE out) : out_(out) {}
    ~PipeSink() override { Flush(); }
    using PreviewSink::Report;

    void Report(const PreviewRecord& record) override {
        if (record.kind == PreviewKind::Progress) {
            // Where the walk is: the newest place only, a few times a second.
            const DWORD now = GetTickCount();
            if (now - lastProgress_ < kProgressEvery) return;
            lastProgress_ = now;
        }
        pending_ += FormatPreviewRecord(record);
        ++count_;
        const DWORD now = GetTickCount();
        if (count_ <= kFirstPage || record.kind == PreviewKind::End || pending_.size() >= kBatchBytes ||
            now - lastFlush_ >= kFlushEvery) {
            Flush();
        }
    }

    void Flush() {
        lastFlush_ = GetTickCount();
        size_t at = 0;
        while (at < pending_.size() && !broken_) {
            DWORD wrote = 0;
            if (!WriteFile(out_, pending_.data() + at, static_cast<DWORD>(pending_.size() - at), &wrote, nullptr) ||
                wrote == 0) {
                broken_ = true;
            }
            at += wrote;
        }
        pending_.clear();
    }

    // The reader went away: no one is left to show the list to.
    bool Broken() const { return broken_; }

private:
    static const size_t kFirstPage = 200;
    static const size_t kBatchBytes = 16384;
    static const DWORD kFlushEvery = 100;
    static const DWORD kProgressEvery = 100;
    HANDLE out_;
    std::string pending_;
    size_t count_ = 0;
    DWORD lastFlush_ = 0;
    DWORD lastProgress_ = 0;
    bool broken_ = false;
};

// The user interface of a preview: it shows and asks nothing (the window
// that shows the list is the wizard's); where the run would ask what to do
// with a file it cannot destroy, the answer is to go on without it, which
// is what the list then says.
class PreviewUI : public ShredixUI {
public:
    PreviewUI(PipeSink& sink, volatile LONG& stopped) : sink_(sink), stopped_(stopped) {}
    int ShowMessage(const std::string&) override { return IDOK; }
    bool ConfirmDestruction(const std::string&, ItemList&) override { return true; }
    int ShowError(const std::string&) override { return IDIGNORE; }
    void SetProgress(int, int, const std::string& text) override {
        sink_.Report(PreviewKind::Progress, text);
    }
    bool IsCancelled() override { return stopped_ != 0 || sink_.Broken(); }

private:
    PipeSink& sink_;
    volatile LONG& stopped_;
};

// Reads the settings: everything up to the first empty line.
bool ReadSettings(HANDLE in, std::string& text) {
    const size_t kMost = 64 * 1024;
    char c = 0;
    DWORD got = 0;
    size_t lineLength = 0;  // without a carriage return
    while (text.size() < kMost && ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
        text += c;
        if (c != '\n') {
            if (c != '\r') ++lineLength;
        } else if (lineLength == 0) {
            return true;
        } else {
            lineLength = 0;
        }
    }
    return false;
}

// Set once standard input has ended; lives as long as the process, as the
// thread that watches the input does.
volatile LONG stopRequested = 0;

// Waits for the end of standard input (the wizard closed its end, or went
// away): the preview stops.
DWORD WINAPI WaitForStop(void* input) {
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(static_cast<HANDLE>(input), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
    InterlockedExchange(&stopRequested, 1);
    return 0;
}

const char kSettingsNotRead[] = "The settings to preview could not be read.";

}  // namespace

int RunPreview() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE || out == nullptr || out == INVALID_HANDLE_VALUE) return -1;

    PipeSink sink(out);
    // From here on the log goes nowhere but into the list.
    XLog::CaptureTo(&sink);
    volatile LONG& stopped = stopRequested;
    int result = 0;
    {
        XLog log;
        ShredixConfig config;
        PreviewUI ui(sink, stopped);
        ShredixApp app(config, ui, log);
        app.preview = &sink;

        std::string settings, error;
        // The profile as stored gives what the settings do not (nothing is
        // made where it is missing); the settings then hold.
        if (!ReadSettings(in, settings) || !config.Load(error, true, false) ||
            !ReadSettingsText(settings, config)) {
            sink.Report(PreviewKind::Log, error.empty() ? kSettingsNotRead : error);
            result = -1;
        } else {
            // The thread goes on when its handle is closed, until the input ends or the process does.
            sx::UniqueHandle watcher(CreateThread(nullptr, 0, WaitForStop, in, 0, nullptr));
            // As the run does: COM only where it shows its progress.
            bool comStarted = false;
            if (config.showProgress) {
                const HRESULT started = CoInitialize(nullptr);
                comStarted = started == S_OK || started == S_FALSE;
            }
            app.RunAutoCleaner(true);
            if (comStarted) CoUninitialize();
        }
        sink.Report(PreviewKind::End, std::string(), result == 0 && stopped == 0 && !sink.Broken() ? 1 : 0);
    }
    XLog::CaptureTo(nullptr);
    return result;
}
