#include "wizard/PreviewProcess.h"

#include <process.h>

namespace {

// A critical section held for one scope.
class Hold {
public:
    explicit Hold(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
    ~Hold() { LeaveCriticalSection(&section_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CRITICAL_SECTION& section_;
};

// An inheritable copy of one of this process's handles, for the program.
DWORD InheritableCopy(HANDLE handle, sx::UniqueHandle& copy) {
    const HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, handle, self, copy.put(), 0, TRUE, DUPLICATE_SAME_ACCESS)) return GetLastError();
    return ERROR_SUCCESS;
}

// Room for the whole settings text in the input pipe, so that writing it
// never waits for the program to read.
const DWORD kInputSlack = 4096;
const size_t kReadChunk = 64 * 1024;

}  // namespace

// What the reader thread and the window share; the reader keeps it alive
// for as long as it runs, so a window that is gone never leaves it dangling.
struct PreviewProcess::Output {
    Output() { InitializeCriticalSection(&lock); }
    ~Output() { DeleteCriticalSection(&lock); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    sx::UniqueHandle pipe;  // the read end of the program's output
    CRITICAL_SECTION lock;
    std::vector<PreviewRecord> records;  // under the lock
    bool ended = false;                  // under the lock
};

PreviewProcess::~PreviewProcess() {
    Stop();
    if (process_ && WaitForSingleObject(process_.get(), kStopGraceMs) == WAIT_TIMEOUT)
        TerminateProcess(process_.get(), ERROR_CANCELLED);
    // The output ends with the program; a reader still waiting after that
    // (a program that handed its output on) keeps what it shares alive by itself.
    if (reader_) WaitForSingleObject(reader_.get(), kStopGraceMs);
}

DWORD PreviewProcess::Start(const std::string& folder, const std::string& settings) {
    const std::string program = folder + "\\SHREDIX.EXE";
    // Neither end is inheritable as made; the program gets inheritable copies
    // of its own ends only, so that closing the wizard's end of the input is
    // an end of input the program sees.
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
    sx::UniqueHandle inputRead, inputWrite, outputRead, outputWrite;
    if (!CreatePipe(inputRead.put(), inputWrite.put(), &attributes,
                    static_cast<DWORD>(settings.size()) + kInputSlack) ||
        !CreatePipe(outputRead.put(), outputWrite.put(), &attributes, 0))
        return GetLastError();
    sx::UniqueHandle childInput, childOutput;
    DWORD error = InheritableCopy(inputRead.get(), childInput);
    if (error == ERROR_SUCCESS) error = InheritableCopy(outputWrite.get(), childOutput);
    if (error != ERROR_SUCCESS) return error;
    inputRead.reset();
    outputWrite.reset();

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.get();
    startup.hStdOutput = childOutput.get();
    startup.hStdError = nullptr;
    // The installed program by its full path, never one found on the search
    // path; the command line quotes it, as the program reads its own name.
    std::string commandLine = "\"" + program + "\" /PREVIEW";
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                        &startup, &started))
        return GetLastError();
    process_.reset(started.hProcess);
    sx::UniqueHandle thread(started.hThread);
    // Only the program holds its ends now: its output ends when it does.
    childInput.reset();
    childOutput.reset();

    output_ = std::make_shared<Output>();
    output_->pipe = std::move(outputRead);
    auto* shared = new std::shared_ptr<Output>(output_);
    unsigned threadId = 0;
    reader_.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ReadOutput, shared, 0, &threadId)));
    if (!reader_) {
        delete shared;
        TerminateProcess(process_.get(), ERROR_CANCELLED);
        process_.reset();
        return ERROR_NOT_ENOUGH_MEMORY;
    }

    input_ = std::move(inputWrite);
    // A program that ends before it has read the settings shows as an output
    // without an End record; the failed write itself says nothing more.
    DWORD written = 0;
    for (size_t at = 0; at < settings.size(); at += written) {
        if (!WriteFile(input_.get(), settings.data() + at, static_cast<DWORD>(settings.size() - at), &written,
                       nullptr) ||
            written == 0)
            break;
    }
    return ERROR_SUCCESS;
}

unsigned WINAPI PreviewProcess::ReadOutput(void* parameter) {
    std::unique_ptr<std::shared_ptr<Output>> owned(static_cast<std::shared_ptr<Output>*>(parameter));
    Output& output = **owned;
    std::vector<char> buffer(kReadChunk);
    std::string pending;
    std::vector<PreviewRecord> batch;
    auto takeLine = [&batch](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        PreviewRecord record;
        // A line that is not a record (something else the program printed) is passed over.
        if (ParsePreviewRecord(line, record)) batch.push_back(std::move(record));
    };
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(output.pipe.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) || got == 0)
            break;
        pending.append(buffer.data(), got);
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            takeLine(pending.substr(start, end - start));
        pending.erase(0, start);
        if (batch.empty()) continue;
        Hold hold(output.lock);
        output.records.insert(output.records.end(), batch.begin(), batch.end());
        batch.clear();
    }
    if (!pending.empty()) takeLine(pending);
    Hold hold(output.lock);
    output.records.insert(output.records.end(), batch.begin(), batch.end());
    output.ended = true;
    return 0;
}

bool PreviewProcess::TakeRecords(std::vector<PreviewRecord>& records) {
    if (!output_) return true;
    Hold hold(output_->lock);
    if (records.empty()) {
        records.swap(output_->records);
    } else {
        records.insert(records.end(), output_->records.begin(), output_->records.end());
        output_->records.clear();
    }
    return output_->ended;
}

void PreviewProcess::Stop() {
    if (!input_) return;
    input_.reset();
    stopAsked_ = true;
    stopAskedAt_ = GetTickCount();
}

void PreviewProcess::EnforceStop() {
    if (!stopAsked_ || !process_ || GetTickCount() - stopAskedAt_ < kStopGraceMs) return;
    if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) TerminateProcess(process_.get(), ERROR_CANCELLED);
}
