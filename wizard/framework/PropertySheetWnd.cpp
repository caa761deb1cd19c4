/*
 * Runs a modal sheet and routes its window's messages through a C++ object. DoModal creates the
 * page handles, publishes itself in creatingSheet and installs a thread hook before it calls
 * PropertySheetA. The hook catches the sheet window during creation and replaces its procedure
 * with SheetProc, which finds the object through a window property. HandleMessage then offers
 * commands to the sheet and the application before the system's procedure, and undoes the
 * subclassing at WM_NCDESTROY.
 */
#include "wizard/framework/PropertySheetWnd.h"

#include "wizard/framework/WinApp.h"

namespace wiz {
namespace {

const char kSheetProperty[] = "wiz.PropertySheetWnd";
// The class of dialog windows.
const WORD kDialogClassAtom = 32770;

// The sheet whose window is being created, and the hook that waits for it.
PropertySheetWnd* creatingSheet = nullptr;
HHOOK creationHook = nullptr;

// A class may be given as an atom instead of a string: 32770 is 0x8002, which fits in the low
// word, so it is compared as a number and never read as a pointer.
bool IsDialogClass(LPCSTR className) {
    if (IS_INTRESOURCE(className)) return LOWORD(reinterpret_cast<ULONG_PTR>(className)) == kDialogClassAtom;
    return lstrcmpA(className, "#32770") == 0;
}

}  // namespace

PropertySheetWnd::PropertySheetWnd(const char* caption, HWND parent, UINT startPage)
    : caption_(caption ? caption : "") {
    ZeroMemory(&header, sizeof header);
    // The first version of the structure: every system with property sheets knows it.
    header.dwSize = PROPSHEETHEADERA_V1_SIZE;
    header.dwFlags = PSH_DEFAULT;
    header.hwndParent = parent;
    header.nStartPage = startPage;
}

PropertySheetWnd::~PropertySheetWnd() = default;

// Only the pointer is kept, so the page must stay alive until DoModal has returned.
void PropertySheetWnd::AddPage(PropertyPage& page) {
    page.sheet_ = this;
    pages_.push_back(&page);
}

INT_PTR PropertySheetWnd::DoModal() {
    WinApp* app = CurrentApp();
    const bool hasHelp = app && app->OnCmdMsg(ID_HELP, 0, true);
    // Pages made one by one: each description keeps the size it declares.
    std::vector<HPROPSHEETPAGE> pages;
    for (PropertyPage* page : pages_) {
        PROPSHEETPAGEA description;
        page->Describe(description, hasHelp);
        HPROPSHEETPAGE made = CreatePropertySheetPageA(&description);
        if (!made) {
            // No sheet has taken over these handles yet; if the third page fails, the first two
            // are destroyed here.
            for (HPROPSHEETPAGE done : pages) DestroyPropertySheetPage(done);
            return -1;
        }
        pages.push_back(made);
    }

    // With this flag set the system would read the union member as an array of page descriptions,
    // not as the handles stored in phpage.
    header.dwFlags &= ~static_cast<DWORD>(PSH_PROPSHEETPAGE);
    if (hasHelp) header.dwFlags |= PSH_HASHELP;
    header.hInstance = ResourceInstance();
    header.pszCaption = caption_.c_str();
    header.nPages = static_cast<UINT>(pages.size());
    header.phpage = pages.data();

    // This must be set before PropertySheetA, because the hook runs inside that call.
    creatingSheet = this;
    creationHook = SetWindowsHookExA(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
    const INT_PTR result = PropertySheetA(&header);
    if (creationHook) UnhookWindowsHookEx(creationHook);
    creationHook = nullptr;
    creatingSheet = nullptr;
    header.phpage = nullptr;
    return result;
}

// The first top-level dialog window created on this thread while DoModal
// runs is the sheet: it is subclassed before it receives WM_CREATE.
LRESULT CALLBACK PropertySheetWnd::CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    HHOOK hook = creationHook;
    if (code == HCBT_CREATEWND && creatingSheet) {
        const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs;
        if (!(create->style & WS_CHILD) && IsDialogClass(create->lpszClass)) {
            HWND window = reinterpret_cast<HWND>(wParam);
            PropertySheetWnd* sheet = creatingSheet;
            // Clearing this at the first match keeps later dialogs, such as message boxes opened
            // by a page, from being subclassed too.
            creatingSheet = nullptr;
            sheet->hwnd_ = window;
            // The property goes in before the procedure is replaced, since SheetProc needs it to
            // find the object.
            SetPropA(window, kSheetProperty, reinterpret_cast<HANDLE>(sheet));
            sheet->original_ = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetProc)));
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

LRESULT CALLBACK PropertySheetWnd::SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* sheet = reinterpret_cast<PropertySheetWnd*>(GetPropA(window, kSheetProperty));
    if (!sheet) return DefWindowProcA(window, message, wParam, lParam);
    return sheet->HandleMessage(message, wParam, lParam);
}

LRESULT PropertySheetWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Copies, because WM_NCDESTROY clears both members and still has to call the original
    // procedure.
    HWND window = hwnd_;
    WNDPROC original = original_;
    switch (message) {
    case WM_CREATE:
        return OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        const UINT code = HIWORD(wParam);
        if (OnCmdMsg(id, code, false)) return 0;
        WinApp* app = CurrentApp();
        if (app && app->OnCmdMsg(id, code, false)) return 0;
        break;
    }
    case WM_NCDESTROY: {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropA(window, kSheetProperty);
        hwnd_ = nullptr;
        original_ = nullptr;
        return CallWindowProcA(original, window, message, wParam, lParam);
    }
    default:
        break;
    }
    return CallWindowProcA(original, window, message, wParam, lParam);
}

// HandleMessage does not pass WM_CREATE on by itself, so an override must call this version for
// the system's procedure to receive it.
int PropertySheetWnd::OnCreate(CREATESTRUCTA* create) {
    return static_cast<int>(CallWindowProcA(original_, hwnd_, WM_CREATE, 0, reinterpret_cast<LPARAM>(create)));
}

bool PropertySheetWnd::OnCmdMsg(UINT id, UINT code, bool query) { return false; }

}  // namespace wiz
