/*
 * Offers the drives present as a check list and copies the ticks into theProfile.wipeDrives when
 * the user leaves by Back or Next; the list is filled once, when the dialog is initialised.
 */
#include "wizard/PageCustomDisks.h"

#include "common/Format.h"
#include "wizard/WizardProfile.h"

void CPageCustomDisks::DoDataExchange(wiz::DataExchange& dx) { wiz::ExchangeControl(dx, IDC_DRIVE_LIST, drives_); }

BOOL CPageCustomDisks::OnInitDialog() {
    const BOOL result = PropertyPage::OnInitDialog();
    FillDriveList();
    return result;
}

void CPageCustomDisks::FillDriveList() {
    const DWORD present = GetLogicalDrives();
    for (int bit = 0; bit < 26; ++bit) {
        // Bit 0 stands for A:, so a mask of 12 (bits 2 and 3) lists C: and D:.
        if (!(present & (1u << bit))) continue;
        const std::string drive = Format("%c:", 'A' + bit);
        const int index = drives_.AddString(drive);
        for (const std::string& stored : theProfile.wipeDrives)
            if (stored == drive) drives_.SetCheck(index, 1);
    }
}

void CPageCustomDisks::StoreCheckedDrives() {
    // Replaces the whole list, so a stored drive that was not listed is dropped.
    theProfile.wipeDrives.clear();
    const int count = drives_.GetCount();
    for (int i = 0; i < count; ++i)
        if (drives_.GetCheck(i) > 0) theProfile.wipeDrives.push_back(drives_.GetText(i));
}

BOOL CPageCustomDisks::OnSetActive() {
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return PropertyPage::OnSetActive();
}

LRESULT CPageCustomDisks::OnWizardBack() {
    StoreCheckedDrives();
    return IDD_CUSTOM_ITEMS;
}

LRESULT CPageCustomDisks::OnWizardNext() {
    StoreCheckedDrives();
    return IDD_FINISH;
}
