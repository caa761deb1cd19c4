// Internet Explorer's history outside the cache: the addresses typed into
// the address bar and the URL history store. A preview reports the typed
// addresses and the store's entries instead.
#include "shredix/app/ShredixApp.h"

#include <objbase.h>
#include <urlhist.h>

#include "common/Text.h"
#include "shredix/cleaners/NumberedValues.h"

namespace {

const char kTypedUrlsKey[] = "Software\\Microsoft\\Internet Explorer\\TypedURLs";

}  // namespace

bool ShredixApp::ClearHistoryStore() {
    // url1, url2, ... up to the first that is missing or longer than a typed
    // address can be.
    if (Previewing()) {
        preview->Report(PreviewKind::Group, "My History");
        PreviewNumberedValues(*preview, kTypedUrlsKey, "url%d", 1);
    } else {
        DeleteNumberedValues(kTypedUrlsKey, "url%d", 1);
    }

    CoInitialize(nullptr);
    sx::ComPtr<IUrlHistoryStg2> history;
    HRESULT result = CoCreateInstance(CLSID_CUrlHistory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUrlHistoryStg2, history.put_void());
    if (FAILED(result)) {
        XLog::WriteError("::CoCreateInstance(CLSID_CUrlHistory...) failed", static_cast<DWORD>(result));
        return false;
    }
    if (Previewing()) {
        // The addresses the store lists (where it can list them); whether
        // clearing it would succeed cannot be told without clearing it.
        sx::ComPtr<IEnumSTATURL> urls;
        if (FAILED(history->EnumUrls(urls.put())) || !urls) return true;
        STATURL entry;
        ULONG fetched = 0;
        for (;;) {
            entry.cbSize = sizeof entry;
            if (urls->Next(1, &entry, &fetched) != S_OK || fetched != 1) break;
            preview->Report(PreviewKind::CacheEntry, Narrow(entry.pwcsUrl));
            CoTaskMemFree(entry.pwcsUrl);
            CoTaskMemFree(entry.pwcsTitle);
        }
        return true;
    }
    result = history->ClearHistory();
    if (FAILED(result)) {
        XLog::WriteError("IUrlHistoryStg2::ClearHistory() failed", static_cast<DWORD>(result));
        return false;
    }
    return true;
}
