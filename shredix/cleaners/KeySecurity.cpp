/*
 * Opens registry keys that the current user may be barred from by changing their access rules, and
 * tells whether a key's rules already permit an access. An unlock runs in order: the user's SID is
 * fetched, the present DACL saved, a granting descriptor built from the SID and applied to the
 * keys, and the saved DACL applied again afterwards. The descriptor only points to its ACL, so the
 * block holding the ACL has to outlive each use. Each function reports failure by its result,
 * except FormatSid, which has none.
 */
#include "shredix/cleaners/KeySecurity.h"

#include <utility>

#include "common/Format.h"
#include "shredix/engine/Platform.h"

namespace {

void* HeapBlock(DWORD size, DWORD flags = 0) { return HeapAlloc(GetProcessHeap(), flags, size); }

// An ACCESS_ALLOWED ACE for the SID with full key access, inherited by
// subkeys, appended at the end of the ACL.
bool AddFullAccessAce(PACL acl, PSID sid) {
    // A SID has a variable length, so the ACE is sized for this one: a 28-byte SID gives an ACE of
    // 36 bytes.
    const DWORD sidLength = GetLengthSid(sid);
    // Header and mask (8 bytes), then the SID in place of SidStart.
    const DWORD aceSize = sidLength + 8;
    sx::UniqueHeapBlock block(HeapBlock(aceSize, HEAP_ZERO_MEMORY));
    if (!block) return false;
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(block.get());
    ace->Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
    ace->Header.AceFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    ace->Header.AceSize = static_cast<WORD>(aceSize);
    ace->Mask = KEY_ALL_ACCESS;
    if (!CopySid(sidLength, &ace->SidStart, sid)) return false;
    // MAXDWORD as the index appends, so ACEs keep the order of the calls. AddAce copies the ACE
    // into the ACL, which lets the temporary block go on return.
    return AddAce(acl, ACL_REVISION, MAXDWORD, ace, aceSize) != FALSE;
}

}  // namespace

bool GetCurrentUserSid(sx::UniqueHeapBlock& sid) {
    sid.reset();
    sx::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    DWORD size = 0;
    // The call without a buffer is meant to fail and yield the size; success or another error
    // leaves no usable size.
    if (GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    sx::UniqueHeapBlock info(HeapBlock(size));
    if (!info || !GetTokenInformation(token.get(), TokenUser, info.get(), size, &size)) return false;

    const PSID user = static_cast<TOKEN_USER*>(info.get())->User.Sid;
    const DWORD length = GetLengthSid(user);
    // The SID found above lies inside the token information, which is freed on return, so the
    // caller gets a block of its own.
    sx::UniqueHeapBlock copy(HeapBlock(length));
    if (!copy || !CopySid(length, copy.get(), user)) return false;
    sid = std::move(copy);
    return true;
}

// Appends each sub-authority in decimal: LocalSystem, with authority 5 and the single
// sub-authority 18, becomes "S-1-5-18".
void FormatSid(PSID sid, std::string& text) {
    const SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(sid);
    text = Format("S-1-%lu", static_cast<unsigned long>(authority->Value[5]));
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    for (UCHAR i = 0; i < count; ++i)
        text += Format("-%lu", static_cast<unsigned long>(*GetSidSubAuthority(sid, i)));
}

bool SaveKeySecurity(HKEY root, const char* subkey, sx::UniqueHeapBlock& descriptor) {
    descriptor.reset();
    sx::UniqueKey key;
    if (RegOpenKeyExA(root, subkey, 0, READ_CONTROL, key.put()) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    // Only the DACL is asked for, so READ_CONTROL is enough, and applying the block later leaves
    // owner and group alone.
    if (RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER)
        return false;
    sx::UniqueHeapBlock block(HeapBlock(size));
    if (!block ||
        RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, block.get(), &size) != ERROR_SUCCESS)
        return false;
    descriptor = std::move(block);
    return true;
}

bool BuildUserSystemDescriptor(PSID userSid, SECURITY_DESCRIPTOR& descriptor, sx::UniqueHeapBlock& acl) {
    acl.reset();
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    sx::UniqueAllocatedSid system;
    if (!AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                  system.put()))
        return false;

    // The ACL header (8 bytes) and two ACE headers with masks (8 bytes each).
    const DWORD aclSize = GetLengthSid(userSid) + GetLengthSid(system.get()) + 24;
    // With a 28-byte user SID and LocalSystem's 12 bytes the size is 64: 8 for the header, 36 and
    // 20 for the ACEs. A smaller block would make the second ACE fail.
    acl.reset(HeapBlock(aclSize));
    if (!acl) return false;
    const PACL list = static_cast<PACL>(acl.get());
    if (!InitializeAcl(list, aclSize, ACL_REVISION)) return false;
    if (!AddFullAccessAce(list, userSid) || !AddFullAccessAce(list, system.get())) return false;

    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)) return false;
    // TRUE marks the DACL as present and FALSE as not defaulted. The descriptor stores the pointer
    // to the list, not a copy.
    return SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) != FALSE;
}

bool ApplyKeySecurity(HKEY root, const char* subkey, PSECURITY_DESCRIPTOR descriptor, bool wholeSubtree) {
    if (!subkey) return false;
    // A symbolic link key gets the rules itself; the key it points to, which
    // lies outside the tree, is never opened.
    {
        // This handle carries WRITE_DAC alone and closes with the block; rights are fixed when a
        // key is opened, so reading needs a second open under the new rules.
        sx::UniqueKey key;
        if (RegOpenKeyExA(root, subkey, REG_OPTION_OPEN_LINK, WRITE_DAC, key.put()) != ERROR_SUCCESS)
            return false;
        if (RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor) != ERROR_SUCCESS)
            return false;
    }
    if (!wholeSubtree) return true;

    // The new rules may be what lets us read the key at all.
    sx::UniqueKey key;
    if (RegOpenKeyExA(root, subkey, REG_OPTION_OPEN_LINK, KEY_READ, key.put()) != ERROR_SUCCESS)
        return false;
    DWORD subkeys = 0;
    if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    // The count taken beforehand bounds the loop. A subkey whose name cannot be read is skipped,
    // and the loop ends early if the list has become shorter.
    for (DWORD i = 0; i < subkeys; ++i) {
        char name[261];
        const LONG status = RegEnumKeyA(key.get(), i, name, sizeof name);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) continue;
        const std::string path = std::string(subkey) + "\\" + name;
        // The result is dropped: a subkey that refuses the rules stops neither its siblings nor
        // the true returned for this key.
        ApplyKeySecurity(root, path.c_str(), descriptor, true);
    }
    return true;
}

bool KeyGrants(HKEY root, const char* subkey, bool asLink, DWORD access) {
    sx::UniqueKey key;
    // The 9x family keeps no rules: a key that opens grants everything.
    if (IsNotNtPlatform()) return RegOpenKeyExA(root, subkey, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
    if (RegOpenKeyExA(root, subkey, asLink ? REG_OPTION_OPEN_LINK : 0, READ_CONTROL, key.put()) != ERROR_SUCCESS)
        return false;
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    // AccessCheck rejects a descriptor without owner and group, so all three parts are read, again
    // by a size query and then the real call.
    DWORD size = 0;
    if (RegGetKeySecurity(key.get(), parts, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER) return false;
    sx::UniqueHeapBlock descriptor(HeapBlock(size));
    if (!descriptor || RegGetKeySecurity(key.get(), parts, descriptor.get(), &size) != ERROR_SUCCESS)
        return false;

    // The NT family's check, bound at run time (the 9x family has no rules).
    using DuplicateTokenFn = BOOL(WINAPI*)(HANDLE, SECURITY_IMPERSONATION_LEVEL, PHANDLE);
    using AccessCheckFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, HANDLE, DWORD, PGENERIC_MAPPING, PPRIVILEGE_SET,
                                        LPDWORD, LPDWORD, LPBOOL);
    const HMODULE advapi = GetModuleHandleA("advapi32.dll");
    const auto duplicateToken = advapi ? reinterpret_cast<DuplicateTokenFn>(reinterpret_cast<void*>(
                                             GetProcAddress(advapi, "DuplicateToken")))
                                       : nullptr;
    const auto accessCheck = advapi ? reinterpret_cast<AccessCheckFn>(reinterpret_cast<void*>(
                                          GetProcAddress(advapi, "AccessCheck")))
                                    : nullptr;
    if (!duplicateToken || !accessCheck) return false;
    // The check asks for a token of the kind a server impersonates.
    sx::UniqueHandle process, token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, process.put()) ||
        !duplicateToken(process.get(), SecurityImpersonation, token.put()))
        return false;
    // `access` names specific rights only: the mapping of generic ones is the keys'.
    GENERIC_MAPPING mapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};
    PRIVILEGE_SET privileges;
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    if (!accessCheck(descriptor.get(), token.get(), access, &mapping, &privileges, &privilegesSize, &granted,
                     &allowed))
        return false;
    // The call succeeding only means that the check ran; the verdict is in `allowed`, and every
    // requested bit must also be among those granted.
    return allowed != FALSE && (granted & access) == access;
}
