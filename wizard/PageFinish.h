// Step 5: the options of the main program, the security level, the
// Auto-Cleaner's schedule, and Finish, which saves the profile.
#pragma once

#include <mstask.h>

#include <string>

#include "wizard/framework/PropertyPage.h"
#include "wizard/resource.h"

class CPageFinish : public wiz::PropertyPage {
public:
    CPageFinish() : PropertyPage(IDD_FINISH) {}

    // Copies of the profile's options (0 or 1) and its security level code.
    int confirm = 0;
    int showProgress = 0;
    int writeLog = 0;
    int desktopCan = 0;
    int closeBrowser = 0;
    int passes = 0;
    // The text of the schedule box.
    std::string scheduleText;

    // Sets scheduleText to the job's schedule (or that there is none); false
    // with the reason in error (empty when COM did not start) otherwise.
    bool DescribeSchedule(std::string& error);
    // Creates the job when there is none and lets the user edit its schedule.
    void RunScheduler();

protected:
    void DoDataExchange(wiz::DataExchange& dx) override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    BOOL OnWizardFinish() override;
    bool OnCmdMsg(UINT id, UINT code, bool query) override;

private:
    void SelectSecurityLevel();
    void ReadSecurityLevel();
    // The job's first trigger edited in the wizard's own dialog, where the
    // system has no schedule pages to offer.
    void EditScheduleHere(ITask* task);
    void ShowNewSchedule();

    static const wiz::CommandEntry<CPageFinish> kMessageMap[];
    wiz::ComboBox level_;
    wiz::Button runScheduler_;
};
