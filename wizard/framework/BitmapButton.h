// An owner-drawn button that shows a bitmap from the resources instead of
// its text, the same image in every state.
#pragma once

#include <windows.h>

#include "common/Owners.h"
#include "wizard/framework/Wnd.h"

namespace wiz {

class BitmapButton : public OwnerDrawControl {
public:
    // Loads the image shown in every state; replaces an earlier one.
    bool LoadBitmaps(UINT normalId);
    bool HasImage() const { return normal_.valid(); }

    void DrawItem(const DRAWITEMSTRUCT& draw) override;

private:
    sx::UniqueGdiObject normal_;
};

}  // namespace wiz
