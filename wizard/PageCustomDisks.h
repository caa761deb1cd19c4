// Step 4: the drives whose free space the Disk Wiper overwrites when the
// Auto-Cleaner runs.
#pragma once

#include "wizard/framework/CheckListBox.h"
#include "wizard/framework/PropertyPage.h"
#include "wizard/resource.h"

class CPageCustomDisks : public wiz::PropertyPage {
public:
    CPageCustomDisks() : PropertyPage(IDD_CUSTOM_DISKS) {}

    // Lists the present drives, ticking those of the profile.
    void FillDriveList();
    // The profile's drives become the ticked entries.
    void StoreCheckedDrives();

protected:
    void DoDataExchange(wiz::DataExchange& dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;

private:
    wiz::CheckListBox drives_;
};
