/*
 * Moves the last step's options between controls and fields and has the wizard save the profile on
 * Finish. The security level stays outside the data exchange: SelectSecurityLevel and
 * ReadSecurityLevel translate between the list's index and passes, so Back and Finish both read it
 * before leaving.
 */
#include "wizard/PageFinish.h"

#include "wizard/SetupWizard.h"
#include "wizard/WizardProfile.h"

const wiz::CommandEntry<CPageFinish> CPageFinish::kMessageMap[] = {
    {IDC_RUN_SCHEDULER, BN_CLICKED, &CPageFinish::RunScheduler},
};

bool CPageFinish::OnCmdMsg(UINT id, UINT code, bool query) {
    return wiz::DispatchCommand(*this, kMessageMap, id, code, query) || PropertyPage::OnCmdMsg(id, code, query);
}

void CPageFinish::DoDataExchange(wiz::DataExchange& dx) {
    wiz::ExchangeControl(dx, IDC_SECURITY_LEVEL, level_);
    wiz::ExchangeControl(dx, IDC_RUN_SCHEDULER, runScheduler_);
    wiz::ExchangeCheck(dx, IDC_CONFIRM, confirm);
    wiz::ExchangeCheck(dx, IDC_SHOW_PROGRESS, showProgress);
    wiz::ExchangeText(dx, IDC_SCHEDULE_TEXT, scheduleText);
    wiz::ExchangeCheck(dx, IDC_WRITE_LOG, writeLog);
    wiz::ExchangeCheck(dx, IDC_DESKTOP_CAN, desktopCan);
    wiz::ExchangeCheck(dx, IDC_CLOSE_BROWSER, closeBrowser);
}

BOOL CPageFinish::OnSetActive() {
    SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    std::string error;
    // A failure here costs only the scheduler button; the rest of the page stays usable.
    if (!DescribeSchedule(error)) {
        scheduleText = "Tasks scheduling is not supported. Error:" + error;
        runScheduler_.EnableWindow(false);
    }
    SelectSecurityLevel();
    // Must follow DescribeSchedule, since it puts scheduleText into its box.
    UpdateData(FALSE);
    return PropertyPage::OnSetActive();
}

// The list's entries must stand in the order of SecurityLevelCodes. A code the table lacks selects
// entry 0.
void CPageFinish::SelectSecurityLevel() {
    int index = 0;
    for (int i = 0; i < static_cast<int>(sizeof SecurityLevelCodes / sizeof SecurityLevelCodes[0]); ++i) {
        if (SecurityLevelCodes[i] == passes) {
            index = i;
            break;
        }
    }
    level_.SetCurSel(index);
}

void CPageFinish::ReadSecurityLevel() {
    const int index = level_.GetCurSel();
    // Without a selection the index is -1 and passes keeps its value.
    if (index >= 0 && index < static_cast<int>(sizeof SecurityLevelCodes / sizeof SecurityLevelCodes[0]))
        passes = SecurityLevelCodes[index];
}

LRESULT CPageFinish::OnWizardBack() {
    ReadSecurityLevel();
    return IDD_CUSTOM_DISKS;
}

BOOL CPageFinish::OnWizardFinish() {
    UpdateData(TRUE);
    ReadSecurityLevel();
    // FALSE keeps the wizard open after a failed save.
    if (!static_cast<CSetupWizard*>(GetSheet())->SaveProfile()) return FALSE;
    return PropertyPage::OnWizardFinish();
}
