// A stand-in for the Script Runtime's FileSystemObject, installed through the
// wiper's seam: Drives.Item(key).FileSystem answers what the test scripts,
// including the failures some runtimes produce, and every object it hands out
// is counted until its last reference is released.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "shredix/engine/FreeSpaceWiper.h"

// A test fills in the first group of members before the wiper runs and reads the second group
// afterwards. The fake objects keep a reference to this struct and not a copy, so it must outlive
// each of them; the defaults describe a runtime that works and reports NTFS.
struct FileSystemObjectScript {
    // What the runtime does.
    HRESULT createResult = S_OK;           // making the object
    bool offersFileSystemInterface = true;  // QueryInterface for IFileSystem
    HRESULT drivesResult = S_OK;           // reading Drives
    HRESULT itemResult = S_OK;             // Drives.Item(key); on failure leaves a null object
    VARTYPE itemType = VT_DISPATCH;        // what a successful Item returns
    bool itemNullObject = false;           // ... an object variant with a null pointer
    VARTYPE nameType = VT_BSTR;            // what FileSystem returns
    std::wstring fileSystemName = L"NTFS";

    // What it saw.
    std::vector<std::wstring> itemKeys;
    // Raised in the FakeScriptObject constructor and lowered in its Release. A value of 0 after a
    // run shows that the caller gave back each reference it was handed, on failure paths too.
    int liveObjects = 0;
};

// One class plays all three objects, told apart by role_. The path through it is FileSystem, then
// Drives, then Drive, and each step is a GetIDsOfNames followed by an Invoke that creates the next
// object.
class FakeScriptObject : public IDispatch {
public:
    enum class Role { FileSystem, Drives, Drive };

    FakeScriptObject(Role role, FileSystemObjectScript& script) : role_(role), script_(script) {
        ++script_.liveObjects;
    }

    // The IFileSystem interface of the Script Runtime.
    static const IID& FileSystemInterface() {
        static const IID iid = {
            0x0AB5A3D0, 0xE5B6, 0x11D0, {0xAB, 0xF5, 0x00, 0xA0, 0xC9, 0x0F, 0xFF, 0xC0}};
        return iid;
    }

    // The IFileSystem IID is answered with the plain IDispatch pointer. Callers must therefore go
    // on through GetIDsOfNames and Invoke, because that interface's own methods are not
    // implemented here.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        const bool fileSystem = role_ == Role::FileSystem && script_.offersFileSystemInterface &&
                                IsEqualIID(iid, FileSystemInterface());
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || fileSystem) {
            AddRef();
            *out = static_cast<IDispatch*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first because delete this ends the life of references_; the script's
        // counter is lowered before that for the same reason.
        const ULONG left = --references_;
        if (left == 0) {
            --script_.liveObjects;
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

    // Names are compared with their case and one at a time. The ids given out here must stay equal
    // to those that Invoke checks for the same role.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (count != 1) return DISP_E_UNKNOWNNAME;
        const std::wstring name = names[0];
        if (role_ == Role::FileSystem && name == L"Drives") {
            *ids = 10010;
        } else if (role_ == Role::Drives && name == L"Item") {
            *ids = DISPID_VALUE;
        } else if (role_ == Role::Drive && name == L"FileSystem") {
            *ids = 10008;
        } else {
            *ids = DISPID_UNKNOWN;
            return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT*) override {
        if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
        // An early failure return then leaves an empty variant, which the caller can clear like
        // any other.
        VariantInit(result);
        switch (role_) {
        case Role::FileSystem:
            if (id != 10010 || params->cArgs != 0) return DISP_E_MEMBERNOTFOUND;
            if (FAILED(script_.drivesResult)) return script_.drivesResult;
            result->vt = VT_DISPATCH;
            result->pdispVal = new FakeScriptObject(Role::Drives, script_);
            return S_OK;
        case Role::Drives:
            if (id != DISPID_VALUE || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            // The key is noted before the scripted failure is looked at, so a failing Item still
            // shows which drive was asked for.
            script_.itemKeys.push_back(params->rgvarg[0].vt == VT_BSTR && params->rgvarg[0].bstrVal
                                           ? params->rgvarg[0].bstrVal
                                           : L"(not text)");
            if (FAILED(script_.itemResult)) {
                // As one runtime does it: an exception, and an object
                // variant that holds nothing.
                result->vt = VT_DISPATCH;
                result->pdispVal = nullptr;
                if (exception) {
                    *exception = EXCEPINFO();
                    exception->scode = script_.itemResult;
                    // The string passes to the caller, who has to free it.
                    exception->bstrDescription = SysAllocString(L"Drives.Item failed");
                }
                return DISP_E_EXCEPTION;
            }
            result->vt = script_.itemType;
            if (script_.itemType == VT_DISPATCH) {
                // The new object starts with one reference, which now belongs to the variant;
                // clearing the variant releases it.
                result->pdispVal =
                    script_.itemNullObject ? nullptr : new FakeScriptObject(Role::Drive, script_);
            }
            return S_OK;
        case Role::Drive:
            if (id != 10008 || params->cArgs != 0) return DISP_E_MEMBERNOTFOUND;
            result->vt = script_.nameType;
            if (script_.nameType == VT_BSTR) {
                // Copies by length, so a name such as "NTFS " reaches the caller with its trailing
                // blank.
                result->bstrVal = SysAllocStringLen(
                    script_.fileSystemName.data(), static_cast<UINT>(script_.fileSystemName.size()));
            } else if (script_.nameType == VT_I4) {
                result->lVal = 7;
            }
            return S_OK;
        }
        return E_UNEXPECTED;
    }

private:
    // Private, so an object can be neither placed on the stack nor deleted from outside; Release
    // is its one way out.
    virtual ~FakeScriptObject() = default;

    Role role_;
    FileSystemObjectScript& script_;
    ULONG references_ = 1;
};

// Makes IsNtfsDrive (and so every wipe) see the scripted runtime while it lives.
class UseFakeFileSystemObject {
public:
    explicit UseFakeFileSystemObject(FileSystemObjectScript& script) {
        Script() = &script;
        WiperSeams::Current().createFileSystemObject = &Create;
    }
    ~UseFakeFileSystemObject() { Script() = nullptr; }
    UseFakeFileSystemObject(const UseFakeFileSystemObject&) = delete;
    UseFakeFileSystemObject& operator=(const UseFakeFileSystemObject&) = delete;

private:
    // The seam is a plain function pointer and can carry no context, so Create finds the script
    // through this static. A second fake made while one lives would replace the first one's
    // script.
    static FileSystemObjectScript*& Script() {
        static FileSystemObjectScript* script = nullptr;
        return script;
    }
    static HRESULT Create(IUnknown** object) {
        *object = nullptr;
        FileSystemObjectScript* script = Script();
        if (!script) return E_UNEXPECTED;
        if (FAILED(script->createResult)) return script->createResult;
        *object = new FakeScriptObject(FakeScriptObject::Role::FileSystem, *script);
        return S_OK;
    }

    // As a member it is constructed before the constructor's body sets the seam and destroyed
    // after the destructor's body, so it brackets the whole change.
    ScopedWiperSeams restore_;
};
