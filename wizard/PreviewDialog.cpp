/*
 * Runs the main program in preview mode and shows its findings in a list view that holds no text
 * of its own. OnInitDialog records the template's layout, adds the columns and starts process_; a
 * timer then calls Poll, which moves new records from process_ to list_ and refreshes the window
 * through ShowState. The list view asks for each cell by notification, and OnNotify answers from
 * list_. Cancel stops the process but keeps the findings on show, and a resize goes through
 * Layout.
 */
#include "wizard/PreviewDialog.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "common/Format.h"
#include "common/Text.h"
#include "wizard/framework/Clipboard.h"
#include "wizard/framework/WinApp.h"

namespace {

// The tick that takes the main program's records into the list: often enough
// for the list to fill in smoothly, seldom enough to leave the window idle
// between ticks however fast the records come.
const UINT_PTR kPollTimer = 1;
const UINT kPollMs = 50;

// Texts that set the widths of the size and "what" columns.
const char kWidestSize[] = "1023.9 MB free";
// The same text that a link's row shows in the "What" column; if that wording changes, this must
// follow.
const char kWidestWhat[] = "Link, removed (its target is kept)";
const int kColumnMargin = 16;

// How each control follows the window's edges.
enum Anchor { kGrowWidth = 1, kGrowHeight = 2, kMoveDown = 4, kMoveRight = 8 };
// OnInitDialog fills placed_ in this table's order, and Layout pairs the two by index.
const struct {
    int id;
    int anchor;
} kAnchors[] = {
    {IDC_PREVIEW_INTRO, kGrowWidth},
    {IDC_PREVIEW_LIST, kGrowWidth | kGrowHeight},
    {IDC_PREVIEW_TOTAL, kGrowWidth | kMoveDown},
    {IDC_PREVIEW_STATUS, kGrowWidth | kMoveDown},
    {IDC_PREVIEW_COPY, kMoveRight | kMoveDown},
    {IDCANCEL, kMoveRight | kMoveDown},
};

// Cuts the text to the room given and always ends it with a null: with room for 260, at most 259
// characters are copied. A null buffer or no room is left untouched.
void CopyCell(const std::string& text, char* into, int room) {
    if (!into || room <= 0) return;
    const size_t length = std::min(text.size(), static_cast<size_t>(room - 1));
    std::memcpy(into, text.data(), length);
    into[length] = '\0';
}

// Room and length count characters here, while memcpy counts bytes, hence the factor.
void CopyCell(const std::string& text, wchar_t* into, int room) {
    if (!into || room <= 0) return;
    const std::wstring wide = Wide(text);
    const size_t length = std::min(wide.size(), static_cast<size_t>(room - 1));
    std::memcpy(into, wide.data(), length * sizeof(wchar_t));
    into[length] = L'\0';
}

// The two "not found" codes get a plain sentence, others show their number. Each text ends with a
// full stop because the status line adds a sentence after it.
std::string StartFailure(const std::string& folder, DWORD error) {
    const std::string program = folder + "\\SHREDIX.EXE";
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return program + " does not exist.";
    return Format("%s could not be started (system error %lu).", program.c_str(), static_cast<unsigned long>(error));
}

}  // namespace

const wiz::CommandEntry<CPreviewDialog> CPreviewDialog::kMessageMap[] = {
    {IDC_PREVIEW_COPY, BN_CLICKED, &CPreviewDialog::OnCopy},
};

CPreviewDialog::CPreviewDialog(const std::string& folder, const std::string& settings)
    : Dialog(IDD_PREVIEW), folder_(folder), settings_(settings) {}

bool CPreviewDialog::OnCmdMsg(UINT id, UINT code, bool query) {
    return wiz::DispatchCommand(*this, kMessageMap, id, code, query) || Dialog::OnCmdMsg(id, code, query);
}

INT_PTR CPreviewDialog::DoModal(HWND parent) {
    // The list view's class must be registered before the dialog is created from its template, or
    // the creation fails.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&classes);
    return Dialog::DoModal(parent);
}

BOOL CPreviewDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    listView_ = GetDlgItem(hwnd_, IDC_PREVIEW_LIST);

    RECT client = {}, window = {};
    GetClientRect(hwnd_, &client);
    GetWindowRect(hwnd_, &window);
    // A client rectangle starts at 0,0, so its right and bottom are the size; the window's is in
    // screen coordinates and needs the subtraction.
    templateClient_ = {client.right, client.bottom};
    minimumWindow_ = {window.right - window.left, window.bottom - window.top};
    for (const auto& anchored : kAnchors) {
        Placed placed = {GetDlgItem(hwnd_, anchored.id), {}};
        GetWindowRect(placed.control, &placed.rect);
        // Turns the two corners from screen into client coordinates, which MoveWindow expects in
        // Layout.
        MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&placed.rect), 2);
        placed_.push_back(placed);
    }

    // Each group's own row in the bold face of the dialog's font.
    LOGFONTA face = {};
    const HGDIOBJ dialogFont = reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd_, WM_GETFONT, 0, 0));
    // If the font cannot be read in full, groupFont_ stays empty and the groups' rows are drawn in
    // the ordinary face.
    if (dialogFont && GetObjectA(dialogFont, sizeof face, &face) == sizeof face) {
        face.lfWeight = FW_BOLD;
        groupFont_.reset(CreateFontIndirectA(&face));
    }
    SendMessageA(listView_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    AddColumns();

    // StartPreview may fail and leave its reason in list_, so ShowState comes after it and shows
    // either outcome.
    StartPreview();
    ShowState();
    return TRUE;
}

void CPreviewDialog::AddColumns() {
    RECT list = {};
    GetClientRect(listView_, &list);
    const int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
    // The message measures the bare text in the list's font; the margin adds the cell's padding.
    const int sizeWidth =
        static_cast<int>(SendMessageA(listView_, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(kWidestSize))) +
        kColumnMargin;
    int whatWidth =
        static_cast<int>(SendMessageA(listView_, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(kWidestWhat))) +
        kColumnMargin;
    // The groups' summaries are long: "what" takes a third of the list at least.
    whatWidth = std::max(whatWidth, static_cast<int>(list.right) / 3);
    // Room for the vertical scroll bar is set aside from the start, so its appearance does not
    // force a horizontal one. With a list 900 wide, "what" 300, size 100 and a bar of 17, 417 are
    // fixed and the first column gets 483. It is never made narrower than the size column.
    fixedColumnsWidth_ = sizeWidth + whatWidth + scrollBar;
    const struct {
        const char* title;
        int width;
        int format;
    } columns[] = {
        {"Item and what it holds", std::max(static_cast<int>(list.right) - fixedColumnsWidth_, sizeWidth), LVCFMT_LEFT},
        {"Size", sizeWidth, LVCFMT_RIGHT},
        {"What", whatWidth, LVCFMT_LEFT},
    };
    // The column's index comes back as iSubItem, which OnNotify casts to PreviewList::Column, so
    // the order here must match that enumeration.
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = columns[i].format;
        column.cx = columns[i].width;
        column.pszText = const_cast<char*>(columns[i].title);
        column.iSubItem = i;
        SendMessageA(listView_, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
}

void CPreviewDialog::StartPreview() {
    if (folder_.empty()) {
        list_.NotStarted("Shredix has no installation folder on this computer.");
        return;
    }
    // The timer is set only after a successful start. On failure no Poll will come, so list_ is
    // told at once.
    const DWORD error = process_.Start(folder_, settings_);
    if (error != ERROR_SUCCESS) {
        list_.NotStarted(StartFailure(folder_, error));
        return;
    }
    SetTimer(hwnd_, kPollTimer, kPollMs, nullptr);
}

void CPreviewDialog::Poll() {
    std::vector<PreviewRecord> records;
    // The last records can arrive together with the end. They must be added before OutputEnded,
    // because list_ accepts nothing once it has left its running state.
    const bool ended = process_.TakeRecords(records);
    for (const PreviewRecord& record : records) list_.Add(record);
    if (ended) {
        list_.OutputEnded(process_.StopAsked());
        KillTimer(hwnd_, kPollTimer);
    }
    process_.EnforceStop();
    ShowState();
}

// Sets the text only when it differs, which spares the controls a repaint at every tick, up to 20
// a second.
void CPreviewDialog::SetItemText(int id, const std::string& text) {
    char shown[1024] = {};
    GetDlgItemTextA(hwnd_, id, shown, sizeof shown);
    if (text != shown) SetDlgItemTextA(hwnd_, id, text.c_str());
}

void CPreviewDialog::ShowState() {
    if (list_.RowCount() != shownRows_) {
        shownRows_ = list_.RowCount();
        // A group named again takes rows in the middle: every row is drawn afresh.
        SendMessageA(listView_, LVM_SETITEMCOUNT, static_cast<WPARAM>(shownRows_), LVSICF_NOSCROLL);
        InvalidateRect(listView_, nullptr, FALSE);
    }
    // Between the request to stop and the end of the output, list_ still counts as running. In
    // that time the button already reads "Close", and pressing it closes the window.
    const bool stopping = list_.Running() && process_.StopAsked();
    SetItemText(IDC_PREVIEW_TOTAL, list_.TotalLine());
    SetItemText(IDC_PREVIEW_STATUS, stopping ? "Stopping: waiting for Shredix to end its walk..." : list_.StatusLine());
    SetItemText(IDCANCEL, list_.Running() && !stopping ? "Cancel" : "Close");
}

void CPreviewDialog::OnCopy() {
    // Copying works during the walk too and then takes the rows found so far.
    const DWORD error = wiz::CopyTextToClipboard(hwnd_, list_.Text());
    if (error != ERROR_SUCCESS)
        wiz::AppMessageBox(hwnd_, Format("The list could not be copied (system error %lu).", static_cast<unsigned long>(error)),
                           MB_OK | MB_ICONEXCLAMATION);
}

// Return does not close the window: only Cancel and Close do.
void CPreviewDialog::OnOK() {}

void CPreviewDialog::OnCancel() {
    if (list_.Running() && !process_.StopAsked()) {
        // The first Cancel stops the walk and keeps what was found on show.
        process_.Stop();
        // Shows the new status and button text at once, without waiting for the next tick.
        ShowState();
        return;
    }
    EndDialog(IDCANCEL);
}

bool CPreviewDialog::OnNotify(const NMHDR& header, LRESULT& result) {
    if (header.hwndFrom != listView_) return false;
    // The list asks for a cell's text in either character set.
    auto fillCell = [this](auto& item) {
        // The mask says what the list view wants; only text is supplied.
        if (item.mask & LVIF_TEXT)
            CopyCell(list_.Cell(static_cast<size_t>(item.iItem), static_cast<PreviewList::Column>(item.iSubItem)),
                     item.pszText, item.cchTextMax);
        return true;
    };
    switch (header.code) {
    case LVN_GETDISPINFOA:
        // The answer is written into the sender's own structure, so the const of the header has to
        // be cast away.
        return fillCell(reinterpret_cast<NMLVDISPINFOA&>(const_cast<NMHDR&>(header)).item);
    case LVN_GETDISPINFOW:
        return fillCell(reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)).item);
    case NM_CUSTOMDRAW: {
        auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(const_cast<NMHDR&>(header));
        // Custom drawing goes in two stages: the reply to the first asks for a call per row, and
        // only then can a group's row get its bold font. CDRF_NEWFONT tells the list view that the
        // font was changed.
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
            result = CDRF_NOTIFYITEMDRAW;
        } else if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && groupFont_ &&
                   list_.IsGroupRow(static_cast<size_t>(draw.nmcd.dwItemSpec))) {
            SelectObject(draw.nmcd.hdc, groupFont_.get());
            result = CDRF_NEWFONT;
        } else {
            result = CDRF_DODEFAULT;
        }
        return true;
    }
    default:
        return false;
    }
}

// Works from the template's rectangles, not the current ones, so repeated resizing adds up no
// error. With a template client area of 400 by 300 and a window now at 500 by 350, dx is 100 and
// dy 50: the list grows by both, the total line moves down 50 and widens by 100, and the buttons
// move by both.
void CPreviewDialog::Layout(int width, int height) {
    const int dx = width - templateClient_.cx;
    const int dy = height - templateClient_.cy;
    for (size_t i = 0; i < placed_.size(); ++i) {
        const int anchor = kAnchors[i].anchor;
        RECT rect = placed_[i].rect;
        if (anchor & kMoveRight) OffsetRect(&rect, dx, 0);
        if (anchor & kMoveDown) OffsetRect(&rect, 0, dy);
        if (anchor & kGrowWidth) rect.right += dx;
        if (anchor & kGrowHeight) rect.bottom += dy;
        MoveWindow(placed_[i].control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    }
    // The first column takes what the list gains.
    RECT list = {};
    GetClientRect(listView_, &list);
    const int nameWidth = static_cast<int>(list.right) - fixedColumnsWidth_;
    // If the fixed columns leave no room, the first keeps its width.
    if (nameWidth > 0) SendMessageA(listView_, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(nameWidth, 0));
}

bool CPreviewDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    switch (message) {
    case WM_TIMER:
        if (wParam != kPollTimer) return false;
        Poll();
        result = TRUE;
        return true;
    case WM_NOTIFY: {
        LRESULT answer = 0;
        if (!OnNotify(*reinterpret_cast<const NMHDR*>(lParam), answer)) return false;
        // A dialog procedure's own return value says only that the message was handled; the
        // answer, such as the custom draw flags, must go through DWLP_MSGRESULT.
        SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, answer);
        result = TRUE;
        return true;
    }
    case WM_SIZE:
        // A minimized window reports no usable size, and before OnInitDialog has filled placed_
        // there is nothing to move.
        if (wParam != SIZE_MINIMIZED && !placed_.empty()) Layout(LOWORD(lParam), HIWORD(lParam));
        return false;
    case WM_GETMINMAXINFO:
        // This message can come before OnInitDialog has measured the window; the size is still 0
        // then. Later the template's size is the smallest the user can drag to.
        if (minimumWindow_.cx > 0) {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize.x = minimumWindow_.cx;
            limits->ptMinTrackSize.y = minimumWindow_.cy;
        }
        return false;
    case WM_CLOSE:
        // The window's close box closes at once, stopping a walk on the way.
        process_.Stop();
        EndDialog(IDCANCEL);
        result = TRUE;
        return true;
    default:
        return false;
    }
}
