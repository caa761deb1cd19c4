// Owners for operating-system resources: each closes what it holds when it
// goes out of scope, so no early return can leak a handle, key, search,
// library, COM pointer or GDI object.
#pragma once

#include <windows.h>

#include <utility>

namespace sx {

// A move-only owner of one raw resource value. Traits provide:
//   static Value Invalid();            the "holds nothing" value
//   static void Close(Value) noexcept; releases a valid value
template <typename Traits>
class UniqueResource {
public:
    using Value = decltype(Traits::Invalid());

    UniqueResource() noexcept : value_(Traits::Invalid()) {}
    explicit UniqueResource(Value value) noexcept : value_(value) {}
    ~UniqueResource() { reset(); }

    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Value get() const noexcept { return value_; }
    bool valid() const noexcept { return value_ != Traits::Invalid(); }
    explicit operator bool() const noexcept { return valid(); }

    // Address of the held value for functions that return a resource
    // through an out-parameter; releases what was held first.
    Value* put() noexcept {
        reset();
        return &value_;
    }

    Value release() noexcept {
        Value v = value_;
        value_ = Traits::Invalid();
        return v;
    }

    void reset(Value value = Traits::Invalid()) noexcept {
        if (value_ != Traits::Invalid()) Traits::Close(value_);
        value_ = value;
    }

private:
    Value value_;
};

struct FileHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};
struct NullHandleTraits {
    static HANDLE Invalid() { return nullptr; }
    static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};
struct FindHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { ::FindClose(h); }
};
struct RegKeyTraits {
    static HKEY Invalid() { return nullptr; }
    static void Close(HKEY k) noexcept { ::RegCloseKey(k); }
};
struct ModuleTraits {
    static HMODULE Invalid() { return nullptr; }
    static void Close(HMODULE m) noexcept { ::FreeLibrary(m); }
};
struct GdiObjectTraits {
    static HGDIOBJ Invalid() { return nullptr; }
    static void Close(HGDIOBJ o) noexcept { ::DeleteObject(o); }
};
struct HeapBlockTraits {
    static void* Invalid() { return nullptr; }
    static void Close(void* block) noexcept { ::HeapFree(::GetProcessHeap(), 0, block); }
};
struct AllocatedSidTraits {
    static PSID Invalid() { return nullptr; }
    static void Close(PSID sid) noexcept { ::FreeSid(sid); }
};

// CreateFile and friends: invalid is INVALID_HANDLE_VALUE.
using UniqueFile = UniqueResource<FileHandleTraits>;
// Events, processes, threads: invalid is null.
using UniqueHandle = UniqueResource<NullHandleTraits>;
// FindFirstFile searches.
using UniqueFind = UniqueResource<FindHandleTraits>;
// Registry keys (never a predefined root key).
using UniqueKey = UniqueResource<RegKeyTraits>;
// LoadLibrary modules.
using UniqueModule = UniqueResource<ModuleTraits>;
// Bitmaps, fonts, brushes.
using UniqueGdiObject = UniqueResource<GdiObjectTraits>;
// Blocks allocated on the process heap (HeapAlloc(GetProcessHeap(), ...)).
using UniqueHeapBlock = UniqueResource<HeapBlockTraits>;
// SIDs made by AllocateAndInitializeSid.
using UniqueAllocatedSid = UniqueResource<AllocatedSidTraits>;

// A COM interface pointer that is released when the owner goes away.
template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            std::swap(ptr_, other.ptr_);
        }
        return *this;
    }

    T* get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }
    T** put() noexcept {
        reset();
        return &ptr_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }
    void reset() noexcept {
        if (ptr_) ptr_->Release();
        ptr_ = nullptr;
    }

private:
    T* ptr_ = nullptr;
};

// Runs a callable when the scope ends (for clean-ups that have no owner type).
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() {
        if (armed_) f_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    void dismiss() noexcept { armed_ = false; }

private:
    F f_;
    bool armed_ = true;
};

template <typename F>
ScopeExit<F> MakeScopeExit(F f) {
    return ScopeExit<F>(std::move(f));
}

}  // namespace sx
