// The Options page's work with the Task Scheduler 1.0: describing the
// Auto-Cleaner's job, creating it, and letting the user edit its schedule.
#include <windows.h>
#include <mstask.h>
#include <prsht.h>

#include <cwchar>

#include "common/Owners.h"
#include "wizard/PageFinish.h"
#include "wizard/ScheduleDialog.h"
#include "wizard/TaskSchedule.h"
#include "wizard/WizardProfile.h"
#include "wizard/framework/WinApp.h"

namespace {

// COM for the length of one operation; ended after every object of the
// operation was released (declare it first).
class ComSession {
public:
    // CoInitialize may answer S_FALSE when the thread already has COM; that is still a success and
    // must be matched by CoUninitialize. A failure such as RPC_E_CHANGED_MODE must not be, so the
    // result is kept for the destructor.
    ComSession() : result_(CoInitialize(nullptr)) {}
    ~ComSession() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComSession(const ComSession&) = delete;
    ComSession& operator=(const ComSession&) = delete;
    bool Started() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

// Needs COM started on this thread, so callers declare a ComSession first.
HRESULT CreateScheduler(sx::ComPtr<ITaskScheduler>& scheduler) {
    return CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                            scheduler.put_void());
}

// Looks for the job among the scheduler's work items, five names at a time.
HRESULT FindJob(ITaskScheduler* scheduler, bool& found) {
    found = false;
    sx::ComPtr<IEnumWorkItems> items;
    const HRESULT result = scheduler->Enum(items.put());
    if (FAILED(result)) return result;
    LPWSTR* names = nullptr;
    ULONG fetched = 0;
    // The last batch may hold fewer than five names and answer S_FALSE, which SUCCEEDED accepts;
    // an empty batch ends the loop. With seven jobs the batches are 5, 2 and 0. A failing Next
    // also ends it, and the job then counts as not found.
    while (!found && SUCCEEDED(items->Next(5, &names, &fetched)) && fetched > 0) {
        // Each name and then the array are the caller's to free, so the loop runs through the
        // whole batch even after a match. With fetched at 5 the body sees the indexes 4 down to 0.
        for (ULONG i = fetched; i-- > 0;) {
            if (std::wcscmp(names[i], kJobFileName) == 0) found = true;
            CoTaskMemFree(names[i]);
        }
        CoTaskMemFree(names);
        names = nullptr;
    }
    return S_OK;
}

HRESULT ActivateJob(ITaskScheduler* scheduler, sx::ComPtr<ITask>& task) {
    return scheduler->Activate(kJobName, IID_ITask, reinterpret_cast<IUnknown**>(task.put()));
}

// Writes the task's changes to disk; until then setters such as SetTrigger and SetParameters alter
// only the object in memory. On failure, failed points to a string literal naming the step, which
// needs no freeing; on success it is left alone.
HRESULT SaveJob(ITask* task, const char*& failed) {
    sx::ComPtr<IPersistFile> file;
    HRESULT result = task->QueryInterface(IID_IPersistFile, file.put_void());
    if (FAILED(result)) {
        failed = "Failed calling QueryInterface";
        return result;
    }
    result = file->Save(nullptr, TRUE);
    if (FAILED(result)) failed = "Failed calling PersistFile::Save";
    return result;
}

// The new job: the installed Shredix.exe with "CLEAR", every day at
// midnight from today; written to the scheduler's folder at the last step.
HRESULT CreateJob(ITaskScheduler* scheduler, sx::ComPtr<ITask>& task, const char*& failed) {
    const std::string folder = theProfile.GetAppPath();
    // The task exists only in memory until SaveJob, so an earlier return leaves no half-made job
    // behind.
    HRESULT result = scheduler->NewWorkItem(kJobName, CLSID_CTask, IID_ITask, reinterpret_cast<IUnknown**>(task.put()));
    if (FAILED(result)) {
        failed = "Failed calling TaskScheduler::NewWorkItem";
        return result;
    }
    WORD index = 0;
    sx::ComPtr<ITaskTrigger> trigger;
    result = task->CreateTrigger(&index, trigger.put());
    if (FAILED(result)) {
        failed = "Failed calling ITask::CreatTrigger";
        return result;
    }
    SYSTEMTIME today;
    GetLocalTime(&today);
    TASK_TRIGGER daily = DefaultTrigger(today);
    result = trigger->SetTrigger(&daily);
    if (FAILED(result)) {
        failed = "Failed calling ITaskTrigger::SetTrigger";
        return result;
    }
    // A folder of C:\Shredix gives C:\Shredix\Shredix.exe. The wide temporary lives until the call
    // returns, long enough for its c_str().
    result = task->SetApplicationName(Wide(folder + "\\Shredix.exe").c_str());
    if (FAILED(result)) {
        failed = "Failed calling ITask::SetApplicationName";
        return result;
    }
    (void)task->SetComment(Wide(kJobComment).c_str());
    result = task->SetParameters(Wide(kJobParameters).c_str());
    if (FAILED(result)) {
        failed = "Failed calling ITask::SetParameters";
        return result;
    }
    result = task->SetWorkingDirectory(Wide(folder).c_str());
    if (FAILED(result)) {
        failed = "Failed calling ITask::SetWorkingDirectory";
        return result;
    }
    return SaveJob(task.get(), failed);
}

// The scheduler's own description of a trigger, or, where it has none (it
// answers E_NOTIMPL under Wine), one made from the trigger's settings.
HRESULT TriggerText(ITask* task, WORD index, std::string& text) {
    LPWSTR described = nullptr;
    const HRESULT result = task->GetTriggerString(index, &described);
    if (SUCCEEDED(result)) {
        text = Narrow(described);
        CoTaskMemFree(described);
        return result;
    }
    sx::ComPtr<ITaskTrigger> trigger;
    TASK_TRIGGER settings;
    ZeroMemory(&settings, sizeof settings);
    // The structure's size must be filled in before it is passed to GetTrigger.
    settings.cbTriggerSize = sizeof settings;
    // If the fallback fails too, the first error is returned, so the caller's message about
    // GetTriggerString carries the code that belongs to it.
    if (FAILED(task->GetTrigger(index, trigger.put())) || FAILED(trigger->GetTrigger(&settings))) return result;
    text = DescribeTrigger(settings);
    return S_OK;
}

}  // namespace

// Sets scheduleText to the job's triggers, or to a fixed sentence if there is no job. On failure
// it returns false and leaves scheduleText as it was; error then holds the message, except when
// COM does not start, which is reported in a box here and leaves error untouched.
bool CPageFinish::DescribeSchedule(std::string& error) {
    ComSession com;
    if (!com.Started()) {
        wiz::AppMessageBox(hwnd_, "Unable to initialize COM", MB_OK);
        return false;
    }
    sx::ComPtr<ITaskScheduler> scheduler;
    HRESULT result = CreateScheduler(scheduler);
    if (FAILED(result)) {
        error = ErrorText("Unable to create instance of TaskScheduler", result);
        return false;
    }
    bool found = false;
    result = FindJob(scheduler.get(), found);
    if (FAILED(result)) {
        error = ErrorText("Failed calling ITaskScheduler::Enum : ", result);
        return false;
    }
    if (!found) {
        scheduleText = "There is no scheduled tasks";
        return true;
    }
    sx::ComPtr<ITask> task;
    result = ActivateJob(scheduler.get(), task);
    if (FAILED(result)) {
        error = ErrorText("Failed calling ITaskScheduler::Activate :", result);
        return false;
    }
    WORD count = 0;
    result = task->GetTriggerCount(&count);
    if (FAILED(result)) {
        error = ErrorText("Failed calling ITask::GetTriggerCount", result);
        return false;
    }
    // Gathered locally so that a failure halfway leaves scheduleText unchanged. Each trigger is
    // followed by "; ", so two give "first; second; " and a job without triggers gives an empty
    // string.
    std::string text;
    for (WORD i = 0; i < count; ++i) {
        std::string one;
        result = TriggerText(task.get(), i, one);
        if (FAILED(result)) {
            error = ErrorText("Failed calling ITask::GetTriggerString", result);
            return false;
        }
        text += one + "; ";
    }
    scheduleText = text;
    return true;
}

// Finds the job or creates it, then lets the user edit it in the system's property pages, or
// through EditScheduleHere if the task offers none.
void CPageFinish::RunScheduler() {
    ComSession com;
    if (!com.Started()) {
        wiz::AppMessageBox(hwnd_, "Unable to initialize COM", MB_OK);
        return;
    }
    sx::ComPtr<ITaskScheduler> scheduler;
    HRESULT result = CreateScheduler(scheduler);
    if (FAILED(result)) {
        wiz::AppMessageBox(hwnd_, ErrorText("Unable to create instance of TaskScheduler", result), MB_OK);
        return;
    }
    bool found = false;
    result = FindJob(scheduler.get(), found);
    if (FAILED(result)) {
        wiz::AppMessageBox(hwnd_, ErrorText("Failed calling ITaskScheduler::Enum : ", result), MB_OK);
        return;
    }
    sx::ComPtr<ITask> task;
    if (found) {
        result = ActivateJob(scheduler.get(), task);
        if (FAILED(result)) {
            wiz::AppMessageBox(hwnd_, ErrorText("Failed calling ITaskScheduler::Activate :", result), MB_OK);
            return;
        }
    } else {
        // A job that would run "\Shredix.exe" from the root of some drive is
        // not created.
        if (theProfile.GetAppPath().empty()) {
            wiz::AppMessageBox(hwnd_, "The installation folder of Shredix is unknown: the Auto-Cleaner cannot be scheduled.",
                               MB_OK);
            return;
        }
        const char* failed = "";
        result = CreateJob(scheduler.get(), task, failed);
        if (FAILED(result)) {
            wiz::AppMessageBox(hwnd_, ErrorText(failed, result), MB_OK);
            return;
        }
    }
    scheduler.reset();

    sx::ComPtr<IProvideTaskPage> provider;
    result = task->QueryInterface(IID_IProvideTaskPage, provider.put_void());
    // Only E_NOINTERFACE leads to the wizard's own dialog; other failures are reported further
    // down.
    if (result == E_NOINTERFACE) {
        // No schedule pages on this system (Wine has none): the wizard's own dialog.
        EditScheduleHere(task.get());
        return;
    }
    task.reset();
    if (FAILED(result)) {
        wiz::AppMessageBox(hwnd_, ErrorText("Failed calling ITask::QueryInterface", result), MB_OK);
        return;
    }
    HPROPSHEETPAGE pages[3] = {};
    const TASKPAGE kinds[3] = {TASKPAGE_TASK, TASKPAGE_SCHEDULE, TASKPAGE_SETTINGS};
    for (int i = 0; i < 3; ++i) {
        // TRUE makes the pages save the user's changes to the job themselves, so no SaveJob
        // follows here.
        result = provider->GetPage(kinds[i], TRUE, &pages[i]);
        if (FAILED(result)) {
            // Pages not yet handed to PropertySheetA still belong to this function: if the third
            // GetPage fails, pages 0 and 1 are destroyed.
            for (int j = 0; j < i; ++j) DestroyPropertySheetPage(pages[j]);
            wiz::AppMessageBox(hwnd_, ErrorText("Failed calling IProvideTaskPage::GetPage", result), MB_OK);
            return;
        }
    }
    PROPSHEETHEADERA header;
    ZeroMemory(&header, sizeof header);
    header.dwSize = PROPSHEETHEADERA_V1_SIZE;
    header.dwFlags = PSH_NOAPPLYNOW;
    header.hwndParent = nullptr;
    header.pszCaption = nullptr;
    header.nPages = 3;
    // Zero-based, so the sheet opens on the schedule page.
    header.nStartPage = 1;
    header.phpage = pages;
    // The sheet is modal: a negative result is an error, zero means no changes were saved, and a
    // positive one means the description must be read again.
    const INT_PTR shown = PropertySheetA(&header);
    if (shown < 0) {
        const HRESULT lastError = static_cast<HRESULT>(GetLastError());
        wiz::AppMessageBox(hwnd_, ErrorText("Failed to create the property page", lastError), MB_OK);
    } else if (shown > 0) {
        ShowNewSchedule();
    }
}

// Edits trigger 0 only; further triggers keep their settings. Cancelling the dialog returns before
// SetTrigger and SaveJob, so nothing is written.
void CPageFinish::EditScheduleHere(ITask* task) {
    WORD count = 0;
    HRESULT result = task->GetTriggerCount(&count);
    sx::ComPtr<ITaskTrigger> trigger;
    TASK_TRIGGER settings;
    ZeroMemory(&settings, sizeof settings);
    settings.cbTriggerSize = sizeof settings;
    if (SUCCEEDED(result) && count > 0) {
        result = task->GetTrigger(0, trigger.put());
        if (SUCCEEDED(result)) result = trigger->GetTrigger(&settings);
    } else if (SUCCEEDED(result)) {
        // A job without a trigger gets one, at the default schedule.
        WORD index = 0;
        result = task->CreateTrigger(&index, trigger.put());
        SYSTEMTIME today;
        GetLocalTime(&today);
        settings = DefaultTrigger(today);
    }
    // Catches a failure in counting, reading or creating the trigger, so the code below can rely
    // on having one.
    if (FAILED(result)) {
        wiz::AppMessageBox(hwnd_, ErrorText("Failed calling ITask::GetTrigger", result), MB_OK);
        return;
    }
    CScheduleDialog dialog(settings);
    if (dialog.DoModal(hwnd_) != IDOK) return;
    result = trigger->SetTrigger(&dialog.trigger);
    if (FAILED(result)) {
        wiz::AppMessageBox(hwnd_, ErrorText("Failed calling ITaskTrigger::SetTrigger", result), MB_OK);
        return;
    }
    const char* failed = "";
    result = SaveJob(task, failed);
    if (FAILED(result)) {
        wiz::AppMessageBox(hwnd_, ErrorText(failed, result), MB_OK);
        return;
    }
    ShowNewSchedule();
}

// Reads the schedule back from the scheduler instead of using the edited data, so the box shows
// what was stored. On failure the old text stays and the message in scratch is dropped.
// DescribeSchedule opens its own ComSession, which may nest in the caller's because each
// successful CoInitialize is matched.
void CPageFinish::ShowNewSchedule() {
    std::string scratch;
    if (!DescribeSchedule(scratch)) return;
    // Only the schedule box: ticks changed since the page was shown stay.
    SetDlgItemTextA(hwnd_, IDC_SCHEDULE_TEXT, scheduleText.c_str());
}
