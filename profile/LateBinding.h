// Libraries and their functions bound when they are first needed. A program
// that only destroys a file never calls the shell, and loading it (with the
// window libraries it brings along) costs more than such a run's own work.
#pragma once

#include <windows.h>

#include "common/Owners.h"

// A library loaded on the first call of get() (or test for it); null there
// when it cannot be loaded. Freed with its owner.
class LateModule {
public:
    explicit LateModule(const char* name) : name_(name) {}
    LateModule(const LateModule&) = delete;
    LateModule& operator=(const LateModule&) = delete;

    HMODULE get() const {
        if (!tried_) {
            tried_ = true;
            module_.reset(LoadLibraryA(name_));
        }
        return module_.get();
    }
    explicit operator bool() const { return get() != nullptr; }

private:
    const char* name_;
    mutable bool tried_ = false;
    mutable sx::UniqueModule module_;
};

// A function of a LateModule, looked up when it is first called or tested
// (null when the library or the function is missing). Assigning a function
// (a test's stand-in, or null) takes its place.
template <typename Fn>
class LateFunction {
public:
    LateFunction() = default;
    LateFunction(const LateModule& module, const char* name) : module_(&module), name_(name) {}
    LateFunction(const LateFunction&) = delete;
    LateFunction& operator=(const LateFunction&) = delete;

    LateFunction& operator=(Fn function) {
        function_ = function;
        resolved_ = true;
        return *this;
    }
    operator Fn() const {
        if (!resolved_) {
            resolved_ = true;
            const HMODULE library = module_ ? module_->get() : nullptr;
            function_ = library ? reinterpret_cast<Fn>(reinterpret_cast<void*>(
                                      GetProcAddress(library, name_)))
                                : nullptr;
        }
        return function_;
    }

private:
    const LateModule* module_ = nullptr;
    const char* name_ = nullptr;
    mutable Fn function_ = nullptr;
    mutable bool resolved_ = false;
};
