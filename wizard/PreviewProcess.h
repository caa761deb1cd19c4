// The main program run for a preview: the installed SHREDIX.EXE with
// /PREVIEW, its standard input and output anonymous pipes of the wizard's.
// The wizard writes the settings to its input and keeps the input open; a
// thread of its own reads the program's records from the output and keeps
// them until the window takes them (the thread never touches a window).
// Closing the input asks the program to stop; one that has not ended a few
// seconds later is ended by force (a preview writes nothing, so nothing is
// left half done).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Owners.h"
#include "profile/PreviewRecord.h"

class PreviewProcess {
public:
    // How long a program asked to stop has to end by itself.
    static const DWORD kStopGraceMs = 4000;

    PreviewProcess() = default;
    // Stops the program (waiting kStopGraceMs at most before ending it by force).
    ~PreviewProcess();
    PreviewProcess(const PreviewProcess&) = delete;
    PreviewProcess& operator=(const PreviewProcess&) = delete;

    // Starts folder\SHREDIX.EXE /PREVIEW in folder and writes the settings
    // to its input. ERROR_SUCCESS, or the system's error code of the step
    // that failed (nothing is left running then).
    DWORD Start(const std::string& folder, const std::string& settings);

    // Appends the records read since the last call; true once the output
    // has ended and every record has been taken.
    bool TakeRecords(std::vector<PreviewRecord>& records);

    // Closes the program's input: the program stops its walk and ends.
    void Stop();
    bool StopAsked() const { return stopAsked_; }
    // Once a program asked to stop has had its grace, ends it by force. For
    // the window's timer.
    void EnforceStop();

    // The program's process, for waiting on it (null before Start).
    HANDLE Process() const { return process_.get(); }

private:
    struct Output;
    static unsigned WINAPI ReadOutput(void* parameter);

    std::shared_ptr<Output> output_;
    sx::UniqueHandle process_;
    sx::UniqueHandle input_;
    sx::UniqueHandle reader_;
    bool stopAsked_ = false;
    DWORD stopAskedAt_ = 0;
};
