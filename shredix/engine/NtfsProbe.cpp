// Whether a drive is formatted with NTFS, as the Windows Script Runtime's
// FileSystemObject reports it: Drives.Item("X:").FileSystem. The object is
// reached through its automation interface, so no type library or compiler
// import is needed. Every failure means "not NTFS": some runtimes fail
// Drives.Item and still hand back an object variant holding a null pointer.
#include "shredix/engine/FreeSpaceWiper.h"

#include <ole2.h>
#include <oleauto.h>

#include "shredix/engine/Shredix.h"

#include <cwchar>

namespace {

// Scripting.FileSystemObject and its IFileSystem interface.
const CLSID kFileSystemObjectClass = {
    0x0D43FE01, 0xF093, 0x11CF, {0x89, 0x40, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x28}};
const IID kFileSystemInterface = {
    0x0AB5A3D0, 0xE5B6, 0x11D0, {0xAB, 0xF5, 0x00, 0xA0, 0xC9, 0x0F, 0xFF, 0xC0}};

// A VARIANT that is cleared when it goes out of scope.
class Variant {
public:
    Variant() { VariantInit(&value); }
    ~Variant() { VariantClear(&value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;

    // The object it holds, or null for anything else (including an object
    // variant whose pointer is null).
    IDispatch* object() const { return value.vt == VT_DISPATCH ? value.pdispVal : nullptr; }

    VARIANT value;
};

// Reads a property by name, with one argument when `argument` is given.
HRESULT GetProperty(IDispatch* object, const wchar_t* name, VARIANT* argument, Variant& result) {
    VariantClear(&result.value);
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;

    DISPPARAMS params = {};
    params.rgvarg = argument;
    params.cArgs = argument ? 1 : 0;
    EXCEPINFO exception = {};
    UINT wrongArgument = 0;
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params,
                        &result.value, &exception, &wrongArgument);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
}

bool IsNtfsName(const VARIANT& name) {
    static const wchar_t kNtfs[] = L"NTFS";
    const UINT length = sizeof kNtfs / sizeof kNtfs[0] - 1;
    return name.vt == VT_BSTR && name.bstrVal != nullptr && SysStringLen(name.bstrVal) == length &&
           std::wmemcmp(name.bstrVal, kNtfs, length) == 0;
}

}  // namespace

HRESULT CreateScriptRuntimeFileSystem(IUnknown** object) {
    return CoCreateInstance(kFileSystemObjectClass, nullptr,
                            CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                            IID_IUnknown, reinterpret_cast<void**>(object));
}

bool Shredix::IsNtfsDrive(char letter) {
    // Fails when COM is not initialised on this thread: then it is "not NTFS".
    sx::ComPtr<IUnknown> runtime;
    if (FAILED(WiperSeams::Current().createFileSystemObject(runtime.put())) || !runtime) {
        return false;
    }
    if (FAILED(OleRun(runtime.get()))) return false;

    sx::ComPtr<IDispatch> fileSystem;
    if (FAILED(runtime->QueryInterface(kFileSystemInterface, fileSystem.put_void())) ||
        !fileSystem) {
        return false;
    }

    Variant drives;
    if (FAILED(GetProperty(fileSystem.get(), L"Drives", nullptr, drives)) || !drives.object()) {
        return false;
    }

    // The key is the letter and a colon, in the system code page.
    const char driveName[3] = {letter, ':', 0};
    wchar_t wideName[3] = {};
    if (MultiByteToWideChar(CP_ACP, 0, driveName, -1, wideName, 3) == 0) return false;
    Variant key;
    key.value.vt = VT_BSTR;
    key.value.bstrVal = SysAllocString(wideName);
    if (!key.value.bstrVal) return false;

    Variant drive;
    if (FAILED(GetProperty(drives.object(), L"Item", &key.value, drive)) || !drive.object()) {
        return false;
    }

    Variant fileSystemName;
    if (FAILED(GetProperty(drive.object(), L"FileSystem", nullptr, fileSystemName))) return false;
    return IsNtfsName(fileSystemName.value);
}
