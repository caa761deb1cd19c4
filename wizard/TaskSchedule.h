// The Auto-Cleaner's Task Scheduler job: its names, its default trigger, the
// texts that describe a trigger and a failure.
#pragma once

#include <windows.h>
#include <mstask.h>

#include <string>

#include "common/Text.h"

// The job as the scheduler's calls name it, and as its listing shows it
// (the file in the scheduler's folder).
extern const wchar_t* const kJobName;
extern const wchar_t* const kJobFileName;
extern const char* const kJobComment;
extern const char* const kJobParameters;

// The message followed by " Error Code=0x%x" with the code; the bare
// message for code 0.
std::string ErrorText(const char* message, HRESULT code);

// Every day at midnight, from the given day on.
TASK_TRIGGER DefaultTrigger(const SYSTEMTIME& today);

// "At 00:00 every day, starting 12/16/2026" and the like, for systems whose
// scheduler describes no trigger itself.
std::string DescribeTrigger(const TASK_TRIGGER& trigger);

