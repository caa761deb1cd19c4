/*
 * Ties a system dialog window to an object and routes its messages to virtual methods. ModalProc
 * stores the object in the window at WM_INITDIALOG; from then on HandleMessage fills the lists,
 * starts OnInitDialog, sends commands to OnCmdMsg and drawing to the registered controls. Controls
 * join controls_ during the data exchange and leave it at WM_NCDESTROY, when the dialog drops its
 * window handle too.
 */
#include "wizard/framework/Dialog.h"

#include <cstring>
#include <string>

#include "wizard/framework/WinApp.h"

namespace wiz {
namespace {

// Resource type of a dialog's initialisation data. Each entry is a 16-bit
// control number, a 16-bit message (CB_ADDSTRING, LB_ADDSTRING) and a text
// with its terminating zero; a control number 0 ends the list.
const WORD kInitDataType = 240;

// Copied byte by byte, because texts of any length precede later entries and a word may lie at an
// odd address.
WORD ReadWord(const BYTE* at) {
    WORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

INT_PTR Dialog::DoModal(HWND parent) {
    // Makes OnCmdMsg answer OK and Cancel; an object never run through DoModal leaves those two
    // buttons alone.
    modal_ = true;
    return DialogBoxParamA(ResourceInstance(), MAKEINTRESOURCEA(templateId_), parent, ModalProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Dialog::ModalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        // Bound before HandleMessage sees the message, since the initialisation already needs
        // hwnd_.
        self->BindWindow(window);
    }
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG; no object is stored then,
    // and FALSE leaves them to the system.
    auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrA(window, DWLP_USER));
    return self ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

void Dialog::BindWindow(HWND window) { hwnd_ = window; }

BOOL Dialog::UpdateData(BOOL saveAndValidate) {
    if (!hwnd_) return FALSE;
    DataExchange dx{*this, saveAndValidate != FALSE};
    // Runs many times in a dialog's life, so an override must bear repetition. FALSE is returned
    // only when no window is bound.
    DoDataExchange(dx);
    return TRUE;
}

// Keeps the pointer without owning it: the control object must live until the window's
// WM_NCDESTROY.
void Dialog::RegisterControl(Wnd& control) { controls_.push_back(&control); }

BOOL Dialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void Dialog::OnOK() {
    if (UpdateData(TRUE)) EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::EndDialog(int result) { ::EndDialog(hwnd_, result); }

bool Dialog::OnCmdMsg(UINT id, UINT code, bool query) {
    if (modal_ && code == BN_CLICKED && (id == IDOK || id == IDCANCEL)) {
        // With query set the command is only claimed, not carried out.
        if (!query) {
            if (id == IDOK) OnOK();
            else OnCancel();
        }
        return true;
    }
    return false;
}

OwnerDrawControl* Dialog::OwnerDrawn(UINT id) const {
    for (Wnd* control : controls_) {
        // A registered control that is not owner-drawn yields null here, and the message goes on
        // to OnMessage or, for a key, gets the default answer.
        if (static_cast<UINT>(control->GetDlgCtrlID()) == id) return dynamic_cast<OwnerDrawControl*>(control);
    }
    return nullptr;
}

// Walks the entries and sends each text to its control. An entry with the text "Abc" takes 2 + 2 +
// 4 = 8 bytes, and the next one follows without padding. A dialog without this resource is left as
// it is.
void Dialog::ApplyInitData() {
    HINSTANCE instance = ResourceInstance();
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(templateId_), MAKEINTRESOURCEA(kInitDataType));
    if (!found) return;
    HGLOBAL loaded = LoadResource(instance, found);
    const auto* data = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
    if (!data) return;
    const BYTE* end = data + SizeofResource(instance, found);
    const BYTE* at = data;
    // Both words of an entry must lie inside the resource before they are read.
    while (at + 2 * sizeof(WORD) <= end) {
        const WORD control = ReadWord(at);
        if (control == 0) break;
        const WORD message = ReadWord(at + sizeof(WORD));
        at += 2 * sizeof(WORD);
        const BYTE* zero = static_cast<const BYTE*>(std::memchr(at, 0, static_cast<size_t>(end - at)));
        // A text whose closing zero is missing ends the walk, so reading stops at the end of the
        // resource.
        if (!zero) break;
        const std::string text(reinterpret_cast<const char*>(at), static_cast<size_t>(zero - at));
        SendDlgItemMessageA(hwnd_, control, message, 0, reinterpret_cast<LPARAM>(text.c_str()));
        at = zero + 1;
    }
}

INT_PTR Dialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // Comes first, so that OnInitDialog finds the lists filled and can select entries in them.
        ApplyInitData();
        return OnInitDialog();
    case WM_COMMAND:
        if (OnCmdMsg(LOWORD(wParam), HIWORD(wParam), false)) return TRUE;
        break;
    case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (OwnerDrawControl* control = OwnerDrawn(draw->CtlID)) {
            control->DrawItem(*draw);
            return TRUE;
        }
        break;
    }
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (OwnerDrawControl* control = OwnerDrawn(measure->CtlID)) {
            control->MeasureItem(*measure);
            return TRUE;
        }
        break;
    }
    case WM_VKEYTOITEM: {
        // One of the messages whose answer is the procedure's own result.
        HWND list = reinterpret_cast<HWND>(lParam);
        if (OwnerDrawControl* control = OwnerDrawn(static_cast<UINT>(::GetDlgCtrlID(list))))
            return static_cast<INT_PTR>(control->VKeyToItem(LOWORD(wParam), HIWORD(wParam)));
        // -1 tells the list to carry out its default action for the key.
        return -1;
    }
    case WM_NCDESTROY:
        // The control objects can outlive the window, so they let go of their handles here, and
        // the list starts empty if the dialog is run again.
        for (Wnd* control : controls_) control->Detach();
        controls_.clear();
        hwnd_ = nullptr;
        return FALSE;
    default:
        break;
    }
    INT_PTR result = FALSE;
    // Reached by messages not handled above, and by commands and draw requests nobody took.
    if (OnMessage(message, wParam, lParam, result)) return result;
    return FALSE;
}

}  // namespace wiz
