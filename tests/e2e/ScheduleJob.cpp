// The wizard's Auto-Cleaner job, made through Task Scheduler 1.0, so that the
// setup tests can show the uninstaller removes it.
//   schedule_job create FOLDER   the job runs FOLDER\Shredix.exe CLEAR daily
// Exits with 0 when the job was saved, 2 when the scheduler cannot be reached
// or refuses.
#include <windows.h>
#include <initguid.h>
#include <mstask.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/Owners.h"
#include "common/Text.h"

namespace {

// Says which call failed and returns the failure exit code.
int Failed(const char* call, HRESULT result) {
    std::fprintf(stderr, "schedule_job: %s failed: 0x%08lx\n", call, static_cast<unsigned long>(result));
    return 2;
}

const wchar_t kJobName[] = L"Shredix Auto-Cleaner";

int Create(ITaskScheduler* scheduler, const char* folder) {
    sx::ComPtr<ITask> task;
    // Task Scheduler 1.0 takes the bare name and saves NAME.job.
    HRESULT result = scheduler->NewWorkItem(kJobName, CLSID_CTask, IID_ITask,
                                            reinterpret_cast<IUnknown**>(task.put()));
    if (FAILED(result)) return Failed("NewWorkItem", result);
    WORD index = 0;
    sx::ComPtr<ITaskTrigger> trigger;
    result = task->CreateTrigger(&index, trigger.put());
    if (FAILED(result)) return Failed("CreateTrigger", result);
    SYSTEMTIME today;
    GetLocalTime(&today);
    TASK_TRIGGER daily = {};
    daily.cbTriggerSize = sizeof daily;
    daily.wBeginYear = today.wYear;
    daily.wBeginMonth = today.wMonth;
    daily.wBeginDay = today.wDay;
    daily.TriggerType = TASK_TIME_TRIGGER_DAILY;
    daily.Type.Daily.DaysInterval = 1;
    result = trigger->SetTrigger(&daily);
    if (FAILED(result)) return Failed("SetTrigger", result);
    const std::wstring program = Wide(folder) + L"\\Shredix.exe";
    result = task->SetApplicationName(program.c_str());
    if (SUCCEEDED(result)) result = task->SetParameters(L"CLEAR");
    if (SUCCEEDED(result)) result = task->SetWorkingDirectory(Wide(folder).c_str());
    if (FAILED(result)) return Failed("setting the program", result);
    sx::ComPtr<IPersistFile> file;
    result = task->QueryInterface(IID_IPersistFile, file.put_void());
    if (FAILED(result)) return Failed("QueryInterface", result);
    result = file->Save(nullptr, TRUE);
    return SUCCEEDED(result) ? 0 : Failed("Save", result);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    HRESULT result = CoInitialize(nullptr);
    if (FAILED(result)) return Failed("CoInitialize", result);
    auto uninitialize = sx::MakeScopeExit([] { CoUninitialize(); });
    sx::ComPtr<ITaskScheduler> scheduler;
    result = CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ITaskScheduler, scheduler.put_void());
    if (FAILED(result)) return Failed("CoCreateInstance", result);
    if (std::strcmp(argv[1], "create") == 0 && argc == 3) return Create(scheduler.get(), argv[2]);
    return 2;
}
