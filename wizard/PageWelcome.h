// Step 1: the greeting and the warning that destroyed items cannot come back.
#pragma once

#include "wizard/framework/PropertyPage.h"
#include "wizard/resource.h"

class CPageWelcome : public wiz::PropertyPage {
public:
    CPageWelcome() : PropertyPage(IDD_WELCOME) {}

protected:
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
};
