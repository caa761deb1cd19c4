// The wizard's Auto-Cleaner job, made and looked up through Task Scheduler 1.0,
// so that the setup tests can show the uninstaller removes it.
//   schedule_job create FOLDER   the job runs FOLDER\Shredix.exe CLEAR daily
//   schedule_job exists          exit 0 when the scheduler lists the job, 1 when not
// Any other failure exits with 2.
#include <windows.h>
#include <initguid.h>
#include <mstask.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "common/Owners.h"

namespace {

const wchar_t kJobName[] = L"Shredix Auto-Cleaner";
const wchar_t kJobFileName[] = L"Shredix Auto-Cleaner.job";

std::wstring Wide(const char* text) {
    wchar_t buffer[MAX_PATH * 2] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, MAX_PATH * 2);
    return buffer;
}

int Create(ITaskScheduler* scheduler, const char* folder) {
    sx::ComPtr<ITask> task;
    // Task Scheduler 1.0 takes the bare name and saves NAME.job.
    if (FAILED(scheduler->NewWorkItem(kJobName, CLSID_CTask, IID_ITask,
                                      reinterpret_cast<IUnknown**>(task.put())))) {
        return 2;
    }
    WORD index = 0;
    sx::ComPtr<ITaskTrigger> trigger;
    if (FAILED(task->CreateTrigger(&index, trigger.put()))) return 2;
    SYSTEMTIME today;
    GetLocalTime(&today);
    TASK_TRIGGER daily = {};
    daily.cbTriggerSize = sizeof daily;
    daily.wBeginYear = today.wYear;
    daily.wBeginMonth = today.wMonth;
    daily.wBeginDay = today.wDay;
    daily.TriggerType = TASK_TIME_TRIGGER_DAILY;
    daily.Type.Daily.DaysInterval = 1;
    if (FAILED(trigger->SetTrigger(&daily))) return 2;
    const std::wstring program = Wide(folder) + L"\\Shredix.exe";
    if (FAILED(task->SetApplicationName(program.c_str())) ||
        FAILED(task->SetParameters(L"CLEAR")) ||
        FAILED(task->SetWorkingDirectory(Wide(folder).c_str()))) {
        return 2;
    }
    sx::ComPtr<IPersistFile> file;
    if (FAILED(task->QueryInterface(IID_IPersistFile, file.put_void()))) return 2;
    return SUCCEEDED(file->Save(nullptr, TRUE)) ? 0 : 2;
}

int Exists(ITaskScheduler* scheduler) {
    sx::ComPtr<IEnumWorkItems> items;
    if (FAILED(scheduler->Enum(items.put()))) return 2;
    bool found = false;
    LPWSTR* names = nullptr;
    ULONG count = 0;
    while (SUCCEEDED(items->Next(5, &names, &count)) && count > 0) {
        for (ULONG i = 0; i < count; ++i) {
            if (std::wcscmp(names[i], kJobFileName) == 0) found = true;
            CoTaskMemFree(names[i]);
        }
        CoTaskMemFree(names);
        names = nullptr;
        count = 0;
    }
    return found ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (FAILED(CoInitialize(nullptr))) return 2;
    auto uninitialize = sx::MakeScopeExit([] { CoUninitialize(); });
    sx::ComPtr<ITaskScheduler> scheduler;
    if (FAILED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ITaskScheduler, scheduler.put_void()))) {
        return 2;
    }
    if (std::strcmp(argv[1], "create") == 0 && argc == 3) return Create(scheduler.get(), argv[2]);
    if (std::strcmp(argv[1], "exists") == 0) return Exists(scheduler.get());
    return 2;
}
