/*
 * Loads one bitmap from the resources and paints it whenever a draw request is handed to the
 * button. The bitmap is the only thing kept between calls.
 */
#include "wizard/framework/BitmapButton.h"

#include "wizard/framework/WinApp.h"

namespace wiz {

bool BitmapButton::LoadBitmaps(UINT normalId) {
    normal_.reset(LoadBitmapA(ResourceInstance(), MAKEINTRESOURCEA(normalId)));
    // A button already on screen would otherwise keep its old image until the next repaint.
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
    return normal_.valid();
}

void BitmapButton::DrawItem(const DRAWITEMSTRUCT& draw) {
    HDC target = draw.hDC;
    const RECT& rect = draw.rcItem;
    FillRect(target, &rect, GetSysColorBrush(COLOR_BTNFACE));
    if (!normal_) return;  // without an image the button shows nothing
    HDC memory = CreateCompatibleDC(target);
    if (!memory) return;
    // The previous bitmap goes back in before DeleteDC, because a bitmap still selected into a
    // context cannot be deleted when normal_ is replaced.
    HGDIOBJ previous = SelectObject(memory, normal_.get());
    BITMAP info = {};
    GetObjectA(normal_.get(), sizeof info, &info);
    // From the top-left corner, cut to the button.
    const int width = info.bmWidth < rect.right - rect.left ? info.bmWidth : rect.right - rect.left;
    const int height = info.bmHeight < rect.bottom - rect.top ? info.bmHeight : rect.bottom - rect.top;
    // Copied without stretching: a 100 by 40 image on an 80 by 50 button fills 80 by 40 pixels,
    // and the rest keeps the face colour.
    BitBlt(target, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

}  // namespace wiz
