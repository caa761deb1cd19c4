#include "wizard/framework/Clipboard.h"

#include <cstring>

namespace wiz {
namespace {

// A global memory block until the clipboard takes it over.
class GlobalBlock {
public:
    explicit GlobalBlock(SIZE_T size) : block_(GlobalAlloc(GMEM_MOVEABLE, size)) {}
    ~GlobalBlock() {
        if (block_) GlobalFree(block_);
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;

    HGLOBAL get() const { return block_; }
    void release() { block_ = nullptr; }

private:
    HGLOBAL block_;
};

// Another program may hold the clipboard open for a moment (one that reads
// it, a clipboard viewer): it is asked again a few times before giving up.
const int kOpenTries = 10;
const DWORD kOpenPauseMs = 20;

bool OpenWithRetries(HWND owner) {
    for (int i = 0; i < kOpenTries; ++i) {
        if (i > 0) Sleep(kOpenPauseMs);
        if (OpenClipboard(owner)) return true;
    }
    return false;
}

// The clipboard, open for one scope.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) : opened_(OpenWithRetries(owner)) {}
    ~OpenedClipboard() {
        if (opened_) CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;

    bool opened() const { return opened_; }

private:
    bool opened_;
};

}  // namespace

DWORD CopyTextToClipboard(HWND owner, const std::string& text) {
    GlobalBlock block(text.size() + 1);
    if (!block.get()) return GetLastError();
    void* bytes = GlobalLock(block.get());
    if (!bytes) return GetLastError();
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(block.get());

    OpenedClipboard clipboard(owner);
    if (!clipboard.opened() || !EmptyClipboard()) return GetLastError();
    if (!SetClipboardData(CF_TEXT, block.get())) return GetLastError();
    // The system owns the block now.
    block.release();
    return ERROR_SUCCESS;
}

}  // namespace wiz
