// Internet Explorer's history outside the cache: the addresses typed into
// the address bar and the URL history store.
#include "shredix/app/ShredixApp.h"

#include <objbase.h>
#include <urlhist.h>

#include "shredix/cleaners/NumberedValues.h"

namespace {

const char kTypedUrlsKey[] = "Software\\Microsoft\\Internet Explorer\\TypedURLs";

}  // namespace

bool ShredixApp::ClearHistoryStore() {
    // url1, url2, ... up to the first that is missing or longer than a typed
    // address can be.
    DeleteNumberedValues(kTypedUrlsKey, "url%d", 1);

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
