// Internet Explorer's history outside the cache: the addresses typed into
// the address bar and the URL history store.
#include "shredix/app/ShredixApp.h"

#include <objbase.h>
#include <urlhist.h>

#include "common/Format.h"

namespace {

const char kTypedUrlsKey[] = "Software\\Microsoft\\Internet Explorer\\TypedURLs";

// Deletes url1, url2, ... up to the first value that is missing or longer
// than a typed address can be.
void DeleteTypedUrls() {
    sx::UniqueKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS)
        return;
    for (int n = 1;; ++n) {
        const std::string name = Format("url%d", n);
        BYTE data[255];
        DWORD size = sizeof data;
        if (RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, data, &size) != ERROR_SUCCESS)
            break;
        RegDeleteValueA(key.get(), name.c_str());
    }
}

}  // namespace

bool ShredixApp::ClearHistoryStore() {
    DeleteTypedUrls();

    CoInitialize(nullptr);
    sx::ComPtr<IUrlHistoryStg2> history;
    HRESULT result = CoCreateInstance(CLSID_CUrlHistory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUrlHistoryStg2, history.put_void());
    if (FAILED(result)) {
        XLog::WriteError("::CoCreateInstance(CLSID_CUrlHistory...) failed", static_cast<DWORD>(result));
        return false;
    }
    result = history->ClearHistory();
    if (FAILED(result)) {
        XLog::WriteError("IUrlHistoryStg2::ClearHistory() failed", static_cast<DWORD>(result));
        return false;
    }
    return true;
}
