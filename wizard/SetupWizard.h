// The wizard's sheet: five pages in a fixed order, the profile loaded when
// its window is created, and the one place where the profile is saved.
#pragma once

#include "wizard/PageCustomDisks.h"
#include "wizard/PageCustomItems.h"
#include "wizard/PageCustomOptions.h"
#include "wizard/PageFinish.h"
#include "wizard/PageWelcome.h"
#include "wizard/framework/PropertySheetWnd.h"

class CSetupWizard : public wiz::PropertySheetWnd {
public:
    CSetupWizard(const char* caption, HWND parent, UINT startPage);

    // Copies the pages' copies into the profile (in memory only). Callers
    // exchange their own page's controls first.
    void CopyPagesToProfile();
    // Copies the pages' copies into the profile and saves it; false (after
    // showing why) when it could not be saved. Callers exchange their own
    // page's controls first.
    bool SaveProfile();

    CPageWelcome welcome;
    CPageCustomOptions customOptions;
    CPageCustomItems customItems;
    CPageCustomDisks customDisks;
    CPageFinish finish;

protected:
    int OnCreate(CREATESTRUCTA* create) override;

private:
    // Calls visit(profile field, page copy) for every pair the pages keep.
    template <class Visit>
    void ForEachCopy(Visit visit);
};
