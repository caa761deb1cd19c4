// The wizard's own editor of the job's schedule, for systems whose Task
// Scheduler offers no property pages: once, every day or on chosen days of
// every week, at a time, from a start date.
#pragma once

#include <windows.h>
#include <mstask.h>

#include "wizard/framework/Dialog.h"
#include "wizard/resource.h"

class CScheduleDialog : public wiz::Dialog {
public:
    explicit CScheduleDialog(const TASK_TRIGGER& current);

    INT_PTR DoModal(HWND parent);

    // The trigger shown at the start; the edited one after OK.
    TASK_TRIGGER trigger;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool OnCmdMsg(UINT id, UINT code, bool query) override;

private:
    void OnKindChanged();

    static const wiz::CommandEntry<CScheduleDialog> kMessageMap[];
};
