#include <gtest/gtest.h>

#include <windows.h>

#include "shredix/ui/Hyperlink.h"

namespace {

// A plain parent window that records the commands it receives.
std::vector<WPARAM> commands;
LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) commands.push_back(wp);
    return DefWindowProcA(w, m, wp, lp);
}

// The label's own procedure before the link takes it over; it sees WM_DESTROY
// last, after the link has cleaned up.
WNDPROC staticProc = nullptr;
struct AtDestroy {
    bool seen = false;
    HANDLE proc, font, underline, fromStatic;
} atDestroy;
LRESULT CALLBACK RecordingLabelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_DESTROY) {
        atDestroy = {true, GetPropA(w, "_Hyperlink_Original_Proc_"),
                     GetPropA(w, "_Hyperlink_Original_Font_"),
                     GetPropA(w, "_Hyperlink_Underline_Font_"),
                     GetPropA(w, "_Hyperlink_From_Static_")};
    }
    return CallWindowProcA(staticProc, w, m, wp, lp);
}

class HyperlinkTest : public testing::Test {
protected:
    void SetUp() override {
        commands.clear();
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = ParentProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "HyperlinkTestParent";
        RegisterClassA(&windowClass);
        parent = CreateWindowA("HyperlinkTestParent", "Links", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               50, 50, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        first = MakeLabel(1004, 10);
        second = MakeLabel(1005, 40);
    }
    void TearDown() override {
        if (IsWindow(parent)) DestroyWindow(parent);
    }
    HWND MakeLabel(int id, int y) {
        HWND label = CreateWindowA("STATIC", "Settings", WS_CHILD | WS_VISIBLE, 10, y, 80, 20, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleA(nullptr), nullptr);
        SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        return label;
    }
    HWND parent = nullptr, first = nullptr, second = nullptr;
};

}  // namespace

TEST_F(HyperlinkTest, ParentIsSubclassedOnceAndLabelsAreBlue) {
    const WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC));
    EXPECT_EQ(MakeHyperlink(first), 1);
    MakeHyperlinkItem(parent, 1005);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetPropA(parent, "_Hyperlink_Original_Proc_")), original);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC)), HyperlinkParentProc);

    for (HWND label : {first, second}) {
        EXPECT_TRUE(GetWindowLongPtrA(label, GWL_STYLE) & SS_NOTIFY);
        HDC dc = GetDC(label);
        SetTextColor(dc, RGB(1, 2, 3));
        SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
        EXPECT_EQ(GetTextColor(dc), kHyperlinkColour);
        ReleaseDC(label, dc);
    }
}

TEST_F(HyperlinkTest, HoverUnderlinesAndLeavingRestores) {
    MakeHyperlink(first);
    const HANDLE plainFont = GetPropA(first, "_Hyperlink_Original_Font_");
    const HANDLE underline = GetPropA(first, "_Hyperlink_Underline_Font_");
    LOGFONTA logFont = {};
    ASSERT_TRUE(GetObjectA(underline, sizeof logFont, &logFont));
    EXPECT_EQ(logFont.lfUnderline, 1);

    SendMessageA(first, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(GetCapture(), first);
    EXPECT_EQ(reinterpret_cast<HANDLE>(SendMessageA(first, WM_GETFONT, 0, 0)), underline);

    SendMessageA(first, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));  // still over it
    EXPECT_EQ(GetCapture(), first);

    SendMessageA(first, WM_MOUSEMOVE, 0, MAKELPARAM(200, 5));  // off to the right
    EXPECT_NE(GetCapture(), first);
    EXPECT_EQ(reinterpret_cast<HANDLE>(SendMessageA(first, WM_GETFONT, 0, 0)), plainFont);

    EXPECT_EQ(SendMessageA(first, WM_SETCURSOR, reinterpret_cast<WPARAM>(first), 0), 1);
}

TEST_F(HyperlinkTest, ClickSendsTheCommandWithTheLabelsId) {
    MakeHyperlink(first);
    SendMessageA(first, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(first, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), static_cast<WPARAM>(MAKEWPARAM(1004, STN_CLICKED)));
}

TEST_F(HyperlinkTest, DestroyRemovesPropertiesAndTheUnderlinedFont) {
    staticProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingLabelProc)));
    MakeHyperlink(first);
    const HANDLE underline = GetPropA(first, "_Hyperlink_Underline_Font_");
    const HANDLE plainFont = GetPropA(first, "_Hyperlink_Original_Font_");
    SendMessageA(first, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));  // hovered when it goes
    atDestroy = {};
    DestroyWindow(parent);
    EXPECT_TRUE(atDestroy.seen);
    EXPECT_EQ(atDestroy.proc, nullptr);
    EXPECT_EQ(atDestroy.font, nullptr);
    EXPECT_EQ(atDestroy.underline, nullptr);
    EXPECT_EQ(atDestroy.fromStatic, nullptr);
    EXPECT_EQ(GetObjectType(underline), 0u) << "the underlined copy is deleted";
    EXPECT_NE(GetObjectType(plainFont), 0u) << "the label's own font is not ours to delete";
}
