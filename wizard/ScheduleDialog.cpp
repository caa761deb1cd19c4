/*
 * Edits a copy of a Task Scheduler trigger in a dialog with a kind, a time, a start date and seven
 * day boxes. OnInitDialog turns the trigger into control states, and OnKindChanged enables the day
 * boxes for the weekly kind alone. OnOK builds a new trigger from the controls and stores it in
 * the public member just before closing, so a caller reads the result after IDOK.
 */
#include "wizard/ScheduleDialog.h"

#include <commctrl.h>

#include "wizard/framework/WinApp.h"

namespace {

// This table and kDayFlags share one index, Sunday first, the same numbering as wDayOfWeek: index
// 3 is Wednesday in each. Reordering one alone would tick the wrong days.
const int kDayBoxes[7] = {IDC_SCHEDULE_SUNDAY, IDC_SCHEDULE_MONDAY, IDC_SCHEDULE_TUESDAY, IDC_SCHEDULE_WEDNESDAY,
                          IDC_SCHEDULE_THURSDAY, IDC_SCHEDULE_FRIDAY, IDC_SCHEDULE_SATURDAY};
const WORD kDayFlags[7] = {TASK_SUNDAY, TASK_MONDAY, TASK_TUESDAY, TASK_WEDNESDAY,
                           TASK_THURSDAY, TASK_FRIDAY, TASK_SATURDAY};

// Day of the week (0 Sunday) of a date, by the system's own calendar.
int DayOfWeek(WORD year, WORD month, WORD day) {
    SYSTEMTIME date = {};
    date.wYear = year;
    date.wMonth = month;
    date.wDay = day;
    FILETIME file;
    // The first conversion ignores wDayOfWeek and the second fills it in: 15 March 2024 gives 5, a
    // Friday. A date that does not exist, such as 30 February, fails and counts as Sunday.
    if (!SystemTimeToFileTime(&date, &file) || !FileTimeToSystemTime(&file, &date)) return 0;
    return date.wDayOfWeek;
}

}  // namespace

const wiz::CommandEntry<CScheduleDialog> CScheduleDialog::kMessageMap[] = {
    {IDC_SCHEDULE_ONCE, BN_CLICKED, &CScheduleDialog::OnKindChanged},
    {IDC_SCHEDULE_DAILY, BN_CLICKED, &CScheduleDialog::OnKindChanged},
    {IDC_SCHEDULE_WEEKLY, BN_CLICKED, &CScheduleDialog::OnKindChanged},
};

CScheduleDialog::CScheduleDialog(const TASK_TRIGGER& current) : Dialog(IDD_SCHEDULE), trigger(current) {}

bool CScheduleDialog::OnCmdMsg(UINT id, UINT code, bool query) {
    return wiz::DispatchCommand(*this, kMessageMap, id, code, query) || Dialog::OnCmdMsg(id, code, query);
}

INT_PTR CScheduleDialog::DoModal(HWND parent) {
    // The date and time picker class must be registered before the dialog is created, or its
    // controls cannot be made.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_DATE_CLASSES};
    InitCommonControlsEx(&classes);
    return Dialog::DoModal(parent);
}

BOOL CScheduleDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    // Daily also stands in for trigger types this dialog cannot show, such as one that runs at
    // logon.
    int kind = IDC_SCHEDULE_DAILY;
    if (trigger.TriggerType == TASK_TIME_TRIGGER_ONCE) kind = IDC_SCHEDULE_ONCE;
    if (trigger.TriggerType == TASK_TIME_TRIGGER_WEEKLY) kind = IDC_SCHEDULE_WEEKLY;
    CheckRadioButton(hwnd_, IDC_SCHEDULE_ONCE, IDC_SCHEDULE_WEEKLY, kind);

    SYSTEMTIME when = {};
    GetLocalTime(&when);
    // A zero year means the trigger has no start date yet, so today's date stays.
    if (trigger.wBeginYear != 0) {
        when.wYear = trigger.wBeginYear;
        when.wMonth = trigger.wBeginMonth;
        when.wDay = trigger.wBeginDay;
        // GetLocalTime filled in today's weekday; the default day below needs that of the start
        // date.
        when.wDayOfWeek = static_cast<WORD>(DayOfWeek(when.wYear, when.wMonth, when.wDay));
    }
    when.wHour = trigger.wStartHour;
    when.wMinute = trigger.wStartMinute;
    when.wSecond = 0;
    when.wMilliseconds = 0;
    SendDlgItemMessageA(hwnd_, IDC_SCHEDULE_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&when));
    SendDlgItemMessageA(hwnd_, IDC_SCHEDULE_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&when));

    // Type is a union, so its weekly member is read only when the trigger is weekly. With no days
    // to show, the start date's weekday is ticked: a Wednesday start gives TASK_WEDNESDAY.
    WORD days = trigger.TriggerType == TASK_TIME_TRIGGER_WEEKLY ? trigger.Type.Weekly.rgfDaysOfTheWeek : 0;
    if (days == 0) days = kDayFlags[when.wDayOfWeek % 7];
    for (int i = 0; i < 7; ++i) CheckDlgButton(hwnd_, kDayBoxes[i], (days & kDayFlags[i]) ? BST_CHECKED : BST_UNCHECKED);
    OnKindChanged();
    return TRUE;
}

void CScheduleDialog::OnKindChanged() {
    const bool weekly = IsDlgButtonChecked(hwnd_, IDC_SCHEDULE_WEEKLY) == BST_CHECKED;
    for (int id : kDayBoxes) EnableItem(id, weekly);
}

void CScheduleDialog::OnOK() {
    SYSTEMTIME time = {}, date = {};
    // If either picker yields no valid time, the dialog stays open and the trigger is untouched.
    if (SendDlgItemMessageA(hwnd_, IDC_SCHEDULE_TIME, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID ||
        SendDlgItemMessageA(hwnd_, IDC_SCHEDULE_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date)) != GDT_VALID)
        return;
    WORD days = 0;
    for (int i = 0; i < 7; ++i)
        if (IsDlgButtonChecked(hwnd_, kDayBoxes[i]) == BST_CHECKED) days |= kDayFlags[i];

    // Starting from the old trigger carries over fields the dialog does not show, such as the end
    // date and flags. Working on a copy lets the returns below leave the member unchanged.
    TASK_TRIGGER edited = trigger;
    edited.cbTriggerSize = sizeof edited;
    edited.wBeginYear = date.wYear;
    edited.wBeginMonth = date.wMonth;
    edited.wBeginDay = date.wDay;
    edited.wStartHour = time.wHour;
    edited.wStartMinute = time.wMinute;
    if (IsDlgButtonChecked(hwnd_, IDC_SCHEDULE_ONCE) == BST_CHECKED) {
        edited.TriggerType = TASK_TIME_TRIGGER_ONCE;
        ZeroMemory(&edited.Type, sizeof edited.Type);
    } else if (IsDlgButtonChecked(hwnd_, IDC_SCHEDULE_WEEKLY) == BST_CHECKED) {
        if (days == 0) {
            wiz::AppMessageBox(hwnd_, "Choose at least one day of the week.", MB_OK);
            return;
        }
        // An interval survives only if the kind stays the same: every 2 weeks remains 2, while a
        // daily trigger made weekly starts at 1. A stored zero also becomes 1.
        const WORD weeks = trigger.TriggerType == TASK_TIME_TRIGGER_WEEKLY ? trigger.Type.Weekly.WeeksInterval : 1;
        ZeroMemory(&edited.Type, sizeof edited.Type);
        edited.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
        edited.Type.Weekly.WeeksInterval = weeks == 0 ? 1 : weeks;
        edited.Type.Weekly.rgfDaysOfTheWeek = days;
    } else {
        const WORD interval = trigger.TriggerType == TASK_TIME_TRIGGER_DAILY ? trigger.Type.Daily.DaysInterval : 1;
        ZeroMemory(&edited.Type, sizeof edited.Type);
        edited.TriggerType = TASK_TIME_TRIGGER_DAILY;
        edited.Type.Daily.DaysInterval = interval == 0 ? 1 : interval;
    }
    trigger = edited;
    EndDialog(IDOK);
}
