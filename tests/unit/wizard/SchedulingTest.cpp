// The Auto-Cleaner's Task Scheduler job seen from Step 5. Wine's scheduler
// offers no property pages for a job (IProvideTaskPage is missing), so the
// path these tests run is the wizard's own schedule dialog; the texts come
// from the wizard's own trigger descriptions (GetTriggerString is E_NOTIMPL).
#include "WizardDriver.h"

#include <mstask.h>

#include "common/Format.h"
#include "common/Owners.h"
#include "support/SchedulerService.h"
#include "wizard/TaskSchedule.h"

using namespace wizardtest;

namespace {

// Each press of Next is paired with an OnPage step for the page it leads to, so the next press is
// meant for the page that is then showing. Tests append their own steps to this list and start
// them on Step 5.
std::vector<Step> ToStep5() {
    return {OnPage(kStep1), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep2), Do([] { Press(PSBTN_NEXT); }),
            OnPage(kStep3), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep4), Do([] { Press(PSBTN_NEXT); }),
            OnPage(kStep5)};
}

// Taking b as a const vector lets a braced list of steps stand on the right of +=. The two must be
// different vectors, because insert may not read from the vector it is growing.
std::vector<Step>& operator+=(std::vector<Step>& a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The default found = false is what a test sees when the scheduler cannot be created or holds no
// such job, so check it before the other fields. A text of "?" means that its getter failed, which
// keeps a failure apart from an empty text.
struct Job {
    bool found = false;
    std::string application, parameters, folder, comment;
    std::vector<TASK_TRIGGER> triggers;
};

// The job as the Task Scheduler holds it.
Job ReadJob() {
    Job job;
    sx::ComPtr<ITaskScheduler> scheduler;
    if (FAILED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler, scheduler.put_void())))
        return job;
    sx::ComPtr<ITask> task;
    // Activate fails when there is no job of this name, and the untouched Job is then the answer
    // rather than a test failure.
    if (FAILED(scheduler->Activate(kJobName, IID_ITask, reinterpret_cast<IUnknown**>(task.put())))) return job;
    job.found = true;
    // One reader serves the four text properties because their getters share a signature, so the
    // getter is passed as a pointer to member. The string it returns belongs to the caller and is
    // freed with CoTaskMemFree once copied; value starts as null, which CoTaskMemFree accepts if
    // the getter set nothing.
    auto text = [&task](HRESULT (STDMETHODCALLTYPE ITask::*get)(LPWSTR*)) {
        LPWSTR value = nullptr;
        const HRESULT result = (task.get()->*get)(&value);
        std::string narrow = SUCCEEDED(result) ? Narrow(value) : "?";
        CoTaskMemFree(value);
        return narrow;
    };
    job.application = text(&ITask::GetApplicationName);
    job.parameters = text(&ITask::GetParameters);
    job.folder = text(&ITask::GetWorkingDirectory);
    job.comment = text(&ITask::GetComment);
    WORD count = 0;
    task->GetTriggerCount(&count);
    for (WORD i = 0; i < count; ++i) {
        sx::ComPtr<ITaskTrigger> trigger;
        TASK_TRIGGER settings = {};
        // The structure's size has to be filled in before GetTrigger is called. A trigger that
        // cannot be read is still added, with its other fields zero, so the number of triggers
        // stays the count the job reported.
        settings.cbTriggerSize = sizeof settings;
        if (SUCCEEDED(task->GetTrigger(i, trigger.put()))) trigger->GetTrigger(&settings);
        job.triggers.push_back(settings);
    }
    return job;
}

// How many work items are listed under the job's file name.
int JobsListed() {
    sx::ComPtr<ITaskScheduler> scheduler;
    sx::ComPtr<IEnumWorkItems> items;
    // A scheduler that cannot be asked gives -1, which cannot be mistaken for a list without the
    // job.
    if (FAILED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler, scheduler.put_void())) ||
        FAILED(scheduler->Enum(items.put())))
        return -1;
    int listed = 0;
    LPWSTR* names = nullptr;
    ULONG fetched = 0;
    // At the end of the list Next returns S_FALSE, which SUCCEEDED accepts, so it is the fetched
    // count that ends the loop. Each call allocates both the name and the array that holds it, and
    // both are freed, the name first because it is reached through the array.
    while (SUCCEEDED(items->Next(1, &names, &fetched)) && fetched == 1) {
        if (std::wstring(names[0]) == kJobFileName) ++listed;
        CoTaskMemFree(names[0]);
        CoTaskMemFree(names);
    }
    return listed;
}

// The result of Delete is ignored, since having no job to delete is the usual case before a test.
// COM must be initialized on this thread, so the fixture calls this between CoInitialize and
// CoUninitialize.
void DeleteJob() {
    sx::ComPtr<ITaskScheduler> scheduler;
    if (SUCCEEDED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler, scheduler.put_void())))
        scheduler->Delete(kJobName);
}

// A job made here with the given triggers.
void MakeJob(const std::vector<TASK_TRIGGER>& triggers) {
    // A failed ASSERT leaves only this function, not the test that called it; the failure is
    // recorded, but the caller goes on without the job.
    sx::ComPtr<ITaskScheduler> scheduler;
    sx::ComPtr<ITask> task;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler, scheduler.put_void())));
    ASSERT_TRUE(SUCCEEDED(scheduler->NewWorkItem(kJobName, CLSID_CTask, IID_ITask, reinterpret_cast<IUnknown**>(task.put()))));
    // Each trigger is taken by copy because SetTrigger wants a pointer it could write through, and
    // the vector is const. The index that CreateTrigger reports is not needed, as the order of the
    // calls is the order of the triggers.
    for (TASK_TRIGGER t : triggers) {
        WORD index = 0;
        sx::ComPtr<ITaskTrigger> trigger;
        ASSERT_TRUE(SUCCEEDED(task->CreateTrigger(&index, trigger.put())));
        ASSERT_TRUE(SUCCEEDED(trigger->SetTrigger(&t)));
    }
    task->SetApplicationName(L"C:\\elsewhere\\Shredix.exe");
    // A new work item exists only in memory until it is saved through IPersistFile. The null name
    // saves it under the file it already belongs to, the one for kJobName.
    sx::ComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(task->QueryInterface(IID_IPersistFile, file.put_void())));
    ASSERT_TRUE(SUCCEEDED(file->Save(nullptr, TRUE)));
}

// Everything not passed in stays zero, so there is no end date, no flag and no repetition within a
// day. The Type union is left to the caller, because which member counts depends on the trigger
// type: a daily trigger still needs its DaysInterval, a weekly one its days and weeks.
TASK_TRIGGER Trigger(TASK_TRIGGER_TYPE type, WORD hour, WORD minute, WORD year, WORD month, WORD day) {
    TASK_TRIGGER t = {};
    t.cbTriggerSize = sizeof t;
    t.TriggerType = type;
    t.wStartHour = hour;
    t.wStartMinute = minute;
    t.wBeginYear = year;
    t.wBeginMonth = month;
    t.wBeginDay = day;
    return t;
}

// Local time, since that is how the triggers' dates are expressed, and month first without leading
// zeros, as in 3/4/2026, to match the descriptions in the box.
std::string Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Format("%d/%d/%d", now.wMonth, now.wDay, now.wYear);
}

const char* const kScheduleDialog = "Schedule Shredix Auto-Cleaner";
// Looks the dialog up anew on each call, because the script opens it twice and a window handle
// from the first time would be stale the second time.
HWND ScheduleItem(int id) { return GetDlgItem(Dialog(kScheduleDialog), id); }

}  // namespace

// Gives each test a running scheduler without the job in it. The job lives in the scheduler and
// not in the wizard's profile, so it would otherwise outlast a test and be found by the next one.
class Scheduling : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        CoInitialize(nullptr);
        // If the service does not start, this ends SetUp and the test body is not run; TearDown
        // still is, so its CoUninitialize matches the CoInitialize above.
        ASSERT_TRUE(testsupport::StartScheduler());
        DeleteJob();
    }
    void TearDown() override {
        // The job is deleted while COM is still initialized, and the base fixture is taken down
        // last, the reverse of SetUp.
        DeleteJob();
        CoUninitialize();
        WizardTest::TearDown();
    }
};

// No job: the box says so. "&Run Scheduler" creates the job (the installed
// Shredix.exe with "CLEAR", daily at midnight from today) before its
// schedule is shown; cancelling keeps the job and the box, which describes
// it once the page is shown again. A second run edits the same job (weekly,
// at least one day) and the box follows, without touching the page's ticks.
TEST_F(Scheduling, RunSchedulerCreatesThenEditsTheOneJob) {
    // Starting with the log unticked makes the click later in the script visible: a tick of 1
    // after the schedule has been edited shows that the page was not reloaded from the profile.
    SetNumber("Log", 0);
    // The steps write into these locals by reference while RunWizard is running, so they are
    // declared before the script and checked only after it returns.
    std::string noJob, afterCancel, described, edited, refusal, firstKind;
    Job created;
    int logTick = -1;
    std::vector<Step> steps = ToStep5();
    steps += {Do([&] { noJob = Text(IDC_SCHEDULE_TEXT); }), Do([] { Click(IDC_RUN_SCHEDULER); }),
              Until([] { return Dialog(kScheduleDialog) != nullptr; }), Pause(),
              Do([&] {
                  // Read while the dialog is still open, so the job found here was saved before
                  // the schedule was accepted or cancelled.
                  created = ReadJob();
                  firstKind = IsDlgButtonChecked(Dialog(kScheduleDialog), IDC_SCHEDULE_DAILY) == BST_CHECKED ? "daily" : "other";
              }),
              Answer(kScheduleDialog, IDCANCEL), Pause(), Do([&] { afterCancel = Text(IDC_SCHEDULE_TEXT); }),
              Do([] { Press(PSBTN_BACK); }), OnPage(kStep4), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep5),
              Do([&] { described = Text(IDC_SCHEDULE_TEXT); }),
              Do([] { Click(IDC_WRITE_LOG); }), Do([] { Click(IDC_RUN_SCHEDULER); }),
              Until([] { return Dialog(kScheduleDialog) != nullptr; }), Pause(),
              Do([] {
                  HWND dialog = Dialog(kScheduleDialog);
                  CheckRadioButton(dialog, IDC_SCHEDULE_ONCE, IDC_SCHEDULE_WEEKLY, IDC_SCHEDULE_WEEKLY);
                  // Clears all seven days so that the first OK is refused. The loop relies on the
                  // day ids being consecutive from Monday to Sunday.
                  for (int id = IDC_SCHEDULE_MONDAY; id <= IDC_SCHEDULE_SUNDAY; ++id) CheckDlgButton(dialog, id, BST_UNCHECKED);
                  SYSTEMTIME at = {};
                  // The control needs a whole valid date and time, so today's is taken first and
                  // only the hour and minute are replaced.
                  GetLocalTime(&at);
                  at.wHour = 21;
                  at.wMinute = 30;
                  SendMessageA(ScheduleItem(IDC_SCHEDULE_TIME), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&at));
              }),
              Answer(kScheduleDialog, IDOK), Answer("SXWizard", IDOK, &refusal),
              Do([] {
                  // The refusal leaves the dialog open with the weekly choice and 21:30 still set,
                  // so only the days are added before the second OK.
                  CheckDlgButton(Dialog(kScheduleDialog), IDC_SCHEDULE_MONDAY, BST_CHECKED);
                  CheckDlgButton(Dialog(kScheduleDialog), IDC_SCHEDULE_WEDNESDAY, BST_CHECKED);
              }),
              Answer(kScheduleDialog, IDOK), Pause(),
              Do([&] {
                  edited = Text(IDC_SCHEDULE_TEXT);
                  logTick = Check(IDC_WRITE_LOG);
              }),
              Do([] { Press(PSBTN_CANCEL); })};
    Script script(steps);
    RunWizard(script);

    EXPECT_EQ(noJob, "There is no scheduled tasks");
    ASSERT_TRUE(created.found);
    EXPECT_EQ(created.application, install / "Shredix.exe");
    EXPECT_EQ(created.parameters, "CLEAR");
    EXPECT_EQ(created.folder, install.path());
    EXPECT_EQ(created.comment, "Runs Shredix Auto-Cleaner for your profile.");
    ASSERT_EQ(created.triggers.size(), 1u);
    // The start date is compared with today's, while the hour and minute are fixed at midnight:
    // the default schedule takes only the date from the clock.
    SYSTEMTIME now;
    GetLocalTime(&now);
    const TASK_TRIGGER& t = created.triggers[0];
    EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_DAILY);
    EXPECT_EQ(t.Type.Daily.DaysInterval, 1);
    EXPECT_EQ(t.wStartHour, 0);
    EXPECT_EQ(t.wStartMinute, 0);
    EXPECT_EQ(t.wBeginYear, now.wYear);
    EXPECT_EQ(t.wBeginMonth, now.wMonth);
    EXPECT_EQ(t.wBeginDay, now.wDay);
    EXPECT_EQ(t.rgFlags, 0u);
    EXPECT_EQ(firstKind, "daily");

    // The job exists by now, but the box still shows the text from when the page was last filled.
    // Going back to Step 4 and forward again is what makes it describe the job.
    EXPECT_EQ(afterCancel, "There is no scheduled tasks");
    EXPECT_EQ(described, "At 00:00 every day, starting " + Today() + "; ");
    EXPECT_EQ(refusal, "Choose at least one day of the week.");
    EXPECT_EQ(edited, "At 21:30 every Mon, Wed of every week, starting " + Today() + "; ");
    EXPECT_EQ(logTick, 1);
    // One listed job after two runs shows that the second opened the existing job instead of
    // adding another, and the single trigger below that it was changed in place.
    EXPECT_EQ(JobsListed(), 1);
    const Job after = ReadJob();
    ASSERT_EQ(after.triggers.size(), 1u);
    EXPECT_EQ(after.triggers[0].TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    EXPECT_EQ(after.triggers[0].Type.Weekly.rgfDaysOfTheWeek, TASK_MONDAY | TASK_WEDNESDAY);
    EXPECT_EQ(after.application, install / "Shredix.exe");
}

// Each trigger is described in order and followed by "; ". (A job saved
// without triggers cannot be tried here: Wine reads such a job back with one
// trigger of its own.)
TEST_F(Scheduling, BoxDescribesEveryTrigger) {
    // The two triggers differ in type and date, so a box that showed only one of them, or swapped
    // them, would not match the expected text.
    TASK_TRIGGER daily = Trigger(TASK_TIME_TRIGGER_DAILY, 6, 15, 2026, 3, 4);
    daily.Type.Daily.DaysInterval = 1;
    MakeJob({daily, Trigger(TASK_TIME_TRIGGER_ONCE, 8, 0, 2027, 1, 2)});
    std::string two;
    std::vector<Step> steps = ToStep5();
    steps += {Do([&] { two = Text(IDC_SCHEDULE_TEXT); }), Do([] { Press(PSBTN_CANCEL); })};
    Script script(steps);
    RunWizard(script);
    EXPECT_EQ(two, "At 06:15 every day, starting 3/4/2026; At 08:00 on 1/2/2027; ");
}

// The Task Scheduler class registered with a library that does not exist,
// for as long as the object lives.
class BrokenSchedulerClass {
public:
    // The original path is stored before anything is written, and broken_ becomes true only after
    // the write succeeded. Any earlier return leaves the registry as it was and the destructor
    // with nothing to restore.
    BrokenSchedulerClass() {
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kServerKey, 0, KEY_READ | KEY_WRITE, &key_) != ERROR_SUCCESS) return;
        char path[MAX_PATH] = {};
        DWORD size = sizeof path;
        if (RegQueryValueExA(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size) != ERROR_SUCCESS) return;
        original_ = path;
        const char missing[] = "C:\nowhere\no-scheduler.dll";
        broken_ = RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(missing), sizeof missing) == ERROR_SUCCESS;
    }
    // Writes the old path back only if it was replaced, and before the key is closed. The length
    // includes the terminating zero, which a REG_SZ value stores as part of its data.
    ~BrokenSchedulerClass() {
        if (broken_)
            RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(original_.c_str()),
                           static_cast<DWORD>(original_.size() + 1));
        if (key_) RegCloseKey(key_);
    }
    // To be asserted before the wizard runs: if the registry could not be changed, the scheduler
    // would still work and the test would prove nothing.
    bool broken() const { return broken_; }

private:
    // The default value of InprocServer32 names the library that COM loads for a class created
    // with CLSCTX_INPROC_SERVER, which is why changing this one value is enough to make creation
    // fail.
    static constexpr const char* kServerKey = "CLSID\\{148BD52A-A2AB-11CE-B11F-00AA00530503}\\InprocServer32";
    // Kept open for the object's whole life so that the destructor can write through the same
    // handle.
    HKEY key_ = nullptr;
    std::string original_;
    bool broken_ = false;
};

// Without the Task Scheduler the box tells why and the button is disabled;
// Finish still saves.
class SchedulerMissing : public WizardTest {};

TEST_F(SchedulerMissing, BoxTellsWhyAndFinishStillSaves) {
    // This fixture does not derive from Scheduling, whose SetUp needs a working scheduler, so COM
    // is initialized here.
    CoInitialize(nullptr);
    BrokenSchedulerClass broken;
    ASSERT_TRUE(broken.broken());
    sx::ComPtr<ITaskScheduler> none;
    // The same call is made once outside the wizard to learn which error it gives. The expected
    // text is built from that code, so the test does not depend on one particular value.
    const HRESULT refused =
        CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler, none.put_void());
    ASSERT_TRUE(FAILED(refused));
    std::string text;
    // Starts as true so that a script that never reached Step 5 could not pass for a disabled
    // button.
    bool buttonEnabled = true;
    std::vector<Step> steps = ToStep5();
    steps += {Do([&] {
                  text = Text(IDC_SCHEDULE_TEXT);
                  buttonEnabled = Enabled(IDC_RUN_SCHEDULER);
              }),
              Do([] { Press(PSBTN_FINISH); })};
    Script script(steps);
    RunWizard(script);
    CoUninitialize();
    EXPECT_EQ(text, "Tasks scheduling is not supported. Error:Unable to create instance of TaskScheduler" +
                        Format(" Error Code=0x%x", static_cast<unsigned>(refused)));
    EXPECT_FALSE(buttonEnabled);
    // The presence of "Passes" in the profile shows that Finish wrote the settings.
    EXPECT_EQ(ProfileValues().count("Passes"), 1u);
}

// The code is added in hexadecimal without padding, so 2 reads 0x2, and a code of 0 adds nothing,
// leaving the text as given.
TEST(ScheduleTexts, ErrorText) {
    EXPECT_EQ(ErrorText("Failed calling ITask::SetParameters", static_cast<HRESULT>(0x80070005)),
              "Failed calling ITask::SetParameters Error Code=0x80070005");
    EXPECT_EQ(ErrorText("Failed to create the property page", 2), "Failed to create the property page Error Code=0x2");
    EXPECT_EQ(ErrorText("Failed calling ITaskScheduler::Enum : ", 0), "Failed calling ITaskScheduler::Enum : ");
}

// A single description carries no "; " at its end; that separator belongs to the box, which joins
// several of them.
TEST(ScheduleTexts, TriggerDescriptions) {
    TASK_TRIGGER every3 = Trigger(TASK_TIME_TRIGGER_DAILY, 23, 5, 2026, 12, 16);
    every3.Type.Daily.DaysInterval = 3;
    TASK_TRIGGER fortnight = Trigger(TASK_TIME_TRIGGER_WEEKLY, 7, 0, 2026, 1, 1);
    fortnight.Type.Weekly.WeeksInterval = 2;
    // Days are named from Monday to Sunday whatever the order of the bits: TASK_SUNDAY is the
    // lowest bit, yet the text reads "Fri, Sat, Sun".
    fortnight.Type.Weekly.rgfDaysOfTheWeek = TASK_SUNDAY | TASK_SATURDAY | TASK_FRIDAY;
    TASK_TRIGGER monthly = Trigger(TASK_TIME_TRIGGER_MONTHLYDATE, 12, 0, 2026, 2, 1);
    // Bit n - 1 stands for day n, so bits 0 and 14 are days 1 and 15. All twelve month bits
    // together read "every month" instead of a list of names.
    monthly.Type.MonthlyDate.rgfDays = 1 | (1 << 14);
    monthly.Type.MonthlyDate.rgfMonths = 0x0FFF;
    TASK_TRIGGER lastFriday = Trigger(TASK_TIME_TRIGGER_MONTHLYDOW, 18, 45, 2026, 2, 1);
    lastFriday.Type.MonthlyDOW.wWhichWeek = TASK_LAST_WEEK;
    lastFriday.Type.MonthlyDOW.rgfDaysOfTheWeek = TASK_FRIDAY;
    lastFriday.Type.MonthlyDOW.rgfMonths = TASK_JANUARY | TASK_JULY;
    TASK_TRIGGER ending = Trigger(TASK_TIME_TRIGGER_ONCE, 9, 9, 2026, 5, 6);
    // The end date counts only with this flag; the other triggers leave both the flag and the end
    // fields zero and get no "until".
    ending.rgFlags = TASK_TRIGGER_FLAG_HAS_END_DATE;
    ending.wEndYear = 2026;
    ending.wEndMonth = 6;
    ending.wEndDay = 7;
    // Only the date is set, because DefaultTrigger is expected to start at 00:00 whatever day it
    // is given.
    SYSTEMTIME day = {};
    day.wYear = 2026;
    day.wMonth = 12;
    day.wDay = 16;
    // The last three are started by an event, so the date they carry must not appear in their
    // text.
    const std::pair<TASK_TRIGGER, std::string> cases[] = {
        {DefaultTrigger(day), "At 00:00 every day, starting 12/16/2026"},
        {every3, "At 23:05 every 3 days, starting 12/16/2026"},
        {fortnight, "At 07:00 every Fri, Sat, Sun of every 2 weeks, starting 1/1/2026"},
        {monthly, "At 12:00 on day 1, 15 of every month, starting 2/1/2026"},
        {lastFriday, "At 18:45 on the last Fri of Jan, Jul, starting 2/1/2026"},
        {ending, "At 09:09 on 5/6/2026, until 6/7/2026"},
        {Trigger(TASK_EVENT_TRIGGER_AT_LOGON, 0, 0, 2026, 1, 1), "At logon"},
        {Trigger(TASK_EVENT_TRIGGER_AT_SYSTEMSTART, 0, 0, 2026, 1, 1), "At system startup"},
        {Trigger(TASK_EVENT_TRIGGER_ON_IDLE, 0, 0, 2026, 1, 1), "When the computer is idle"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeTrigger(c.first), c.second);
    const TASK_TRIGGER defaults = DefaultTrigger(day);
    // 48 is sizeof(TASK_TRIGGER), which the scheduler expects in this field. The fields below are
    // joined with OR, so a single check fails if any of them is not zero.
    EXPECT_EQ(defaults.cbTriggerSize, 48);
    EXPECT_EQ(defaults.MinutesDuration | defaults.MinutesInterval | defaults.rgFlags | defaults.wEndYear, 0u);
}
