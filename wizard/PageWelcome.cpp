/*
 * Offers Next alone, which leads to the system items.
 */
#include "wizard/PageWelcome.h"

BOOL CPageWelcome::OnSetActive() {
    SetWizardButtons(PSWIZB_NEXT);
    return PropertyPage::OnSetActive();
}

LRESULT CPageWelcome::OnWizardNext() { return IDD_CUSTOM_OPTIONS; }
