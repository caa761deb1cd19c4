/*
 * Builds the trigger a new job starts with and turns a trigger's numbers and bit masks into an
 * English phrase. DescribeTrigger joins a start time, a part that depends on the trigger type and,
 * if set, an end date; the small helpers before it turn day and month masks into comma-separated
 * lists. Everything works on the values passed in, and nothing here talks to the scheduler.
 */
#include "wizard/TaskSchedule.h"

#include "common/Format.h"

const wchar_t* const kJobName = L"Shredix Auto-Cleaner";
const wchar_t* const kJobFileName = L"Shredix Auto-Cleaner.job";
const char* const kJobComment = "Runs Shredix Auto-Cleaner for your profile.";
const char* const kJobParameters = "CLEAR";

namespace {

const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Same order as kDayNames, Sunday at index 0, so one index serves both tables.
const WORD kDayFlags[] = {TASK_SUNDAY, TASK_MONDAY, TASK_TUESDAY, TASK_WEDNESDAY,
                          TASK_THURSDAY, TASK_FRIDAY, TASK_SATURDAY};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekNames[] = {"first", "second", "third", "fourth", "last"};

std::string Date(WORD year, WORD month, WORD day) { return Format("%d/%d/%d", month, day, year); }

std::string Days(WORD flags) {
    std::string text;
    for (int i = 1; i <= 7; ++i) {  // Monday first
        // i runs from 1 to 7, and 7 % 7 = 0 puts Sunday last: Sunday and Monday together read
        // "Mon, Sun".
        const int day = i % 7;
        if (!(flags & kDayFlags[day])) continue;
        if (!text.empty()) text += ", ";
        text += kDayNames[day];
    }
    return text;
}

std::string Months(WORD flags) {
    // The low twelve bits stand for the months, January in bit 0. All twelve give the short form;
    // 0x0005 gives "Jan, Mar".
    if ((flags & 0x0FFF) == 0x0FFF) return "every month";
    std::string text;
    for (int i = 0; i < 12; ++i) {
        if (!(flags & (1 << i))) continue;
        if (!text.empty()) text += ", ";
        text += kMonthNames[i];
    }
    return text;
}

// Bit 0 is day 1, so 0x4001 (bits 0 and 14) gives "1, 15". No bit set gives an empty text.
std::string MonthDays(DWORD flags) {
    std::string text;
    for (int i = 0; i < 31; ++i) {
        if (!(flags & (1u << i))) continue;
        if (!text.empty()) text += ", ";
        text += Format("%d", i + 1);
    }
    return text;
}

}  // namespace

std::string ErrorText(const char* message, HRESULT code) {
    if (code == 0) return message;
    // The cast makes a negative HRESULT print as plain hex digits, such as 0x80070005.
    return Format("%s Error Code=0x%x", message, static_cast<unsigned>(code));
}

TASK_TRIGGER DefaultTrigger(const SYSTEMTIME& today) {
    TASK_TRIGGER trigger;
    // Zeroing leaves the fields not set below at "none": no flags, so no end date, and no
    // repetition.
    ZeroMemory(&trigger, sizeof trigger);
    trigger.cbTriggerSize = sizeof trigger;
    trigger.wBeginYear = today.wYear;
    trigger.wBeginMonth = today.wMonth;
    trigger.wBeginDay = today.wDay;
    trigger.wStartHour = 0;
    trigger.wStartMinute = 0;
    trigger.TriggerType = TASK_TIME_TRIGGER_DAILY;
    // Type is a union, so the member filled here has to match TriggerType.
    trigger.Type.Daily.DaysInterval = 1;
    return trigger;
}

// Reads only the union member that TriggerType selects. A start of 8:30 on the last Friday of all
// months reads "At 08:30 on the last Fri of every month, starting ...".
std::string DescribeTrigger(const TASK_TRIGGER& t) {
    const std::string at = Format("At %02d:%02d", t.wStartHour, t.wStartMinute);
    const std::string starting = ", starting " + Date(t.wBeginYear, t.wBeginMonth, t.wBeginDay);
    std::string text;
    switch (t.TriggerType) {
    case TASK_TIME_TRIGGER_ONCE:
        text = at + " on " + Date(t.wBeginYear, t.wBeginMonth, t.wBeginDay);
        break;
    case TASK_TIME_TRIGGER_DAILY:
        // An interval of 0 or 1 reads "every day", 3 reads "every 3 days".
        text = at + (t.Type.Daily.DaysInterval <= 1 ? std::string(" every day")
                                                    : Format(" every %d days", t.Type.Daily.DaysInterval)) +
               starting;
        break;
    case TASK_TIME_TRIGGER_WEEKLY:
        text = at + " every " + Days(t.Type.Weekly.rgfDaysOfTheWeek) +
               (t.Type.Weekly.WeeksInterval <= 1 ? std::string(" of every week")
                                                 : Format(" of every %d weeks", t.Type.Weekly.WeeksInterval)) +
               starting;
        break;
    case TASK_TIME_TRIGGER_MONTHLYDATE:
        text = at + " on day " + MonthDays(t.Type.MonthlyDate.rgfDays) + " of " +
               Months(t.Type.MonthlyDate.rgfMonths) + starting;
        break;
    case TASK_TIME_TRIGGER_MONTHLYDOW: {
        // Weeks count from 1 to 5, with 5 for the last; the range check keeps week - 1 inside
        // kWeekNames.
        const WORD week = t.Type.MonthlyDOW.wWhichWeek;
        text = at + " on the " + (week >= 1 && week <= 5 ? kWeekNames[week - 1] : "first") + " " +
               Days(t.Type.MonthlyDOW.rgfDaysOfTheWeek) + " of " + Months(t.Type.MonthlyDOW.rgfMonths) + starting;
        break;
    }
    case TASK_EVENT_TRIGGER_ON_IDLE:
        // The event triggers return at once, so neither a time nor an end date is added to them.
        return "When the computer is idle";
    case TASK_EVENT_TRIGGER_AT_SYSTEMSTART:
        return "At system startup";
    case TASK_EVENT_TRIGGER_AT_LOGON:
        return "At logon";
    default:
        return "Unknown schedule";
    }
    // The end date fields mean something only with this flag.
    if (t.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE) text += ", until " + Date(t.wEndYear, t.wEndMonth, t.wEndDay);
    return text;
}

