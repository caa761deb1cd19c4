// A registry key that nobody may open: the test's stand-in for a key the
// user has no rights to. Made when missing and removed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include "common/Owners.h"

namespace testsupport {

// A key whose empty access list lets nobody open it; its owner may still
// change the permissions back, which the destructor does.
class LockedKey {
public:
    LockedKey(HKEY root, const char* path) : root_(root), path_(path) {
        sx::UniqueKey key;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, key.put(), nullptr));
        ACL emptyAcl;
        InitializeAcl(&emptyAcl, sizeof emptyAcl, ACL_REVISION);
        SECURITY_DESCRIPTOR denyAll;
        InitializeSecurityDescriptor(&denyAll, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&denyAll, TRUE, &emptyAcl, FALSE);
        EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &denyAll));
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyExA(root, path, 0, KEY_READ, key.put()));
    }
    ~LockedKey() {
        sx::UniqueKey key;
        if (RegOpenKeyExA(root_, path_, 0, WRITE_DAC, key.put()) == ERROR_SUCCESS) {
            SECURITY_DESCRIPTOR open;
            InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
            SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
            RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &open);
        }
        key.reset();
        RegDeleteKeyA(root_, path_);
    }
    LockedKey(const LockedKey&) = delete;
    LockedKey& operator=(const LockedKey&) = delete;

private:
    HKEY root_;
    const char* path_;
};

}  // namespace testsupport
