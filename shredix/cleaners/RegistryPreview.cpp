// The registry removals of a preview: the same reads as ShredixConfig's
// removals (whether a key is a link, the names of its subkeys), each write
// replaced by what the key's rules say of it.
#include "shredix/cleaners/RegistryPreview.h"

#include <set>
#include <vector>

#include "common/Owners.h"
#include "profile/ShredixConfig.h"
#include "shredix/cleaners/KeySecurity.h"

namespace {

// What a tree removal would take (the tops of the trees that go whole, in
// the order they go) and how it would end.
struct Removal {
    LONG status = ERROR_SUCCESS;
    std::vector<std::string> keys;
};

bool MayDelete(HKEY root, const std::string& subkey, bool asLink) {
    return KeyGrants(root, subkey.c_str(), asLink, DELETE);
}

// A link key removed by itself (opened as the link, for DELETE).
LONG LinkRemoval(HKEY root, const std::string& subkey) {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "NtDeleteKey")) return ERROR_CALL_NOT_IMPLEMENTED;
    return MayDelete(root, subkey, true) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The link keys below the key that go before the tree does, in that order;
// each is also noted as gone.
void LinksBelow(HKEY root, const std::string& subkey, std::vector<std::string>& removed,
                std::set<std::string>& gone) {
    for (const std::string& name : ShredixConfig::SubkeyNames(root, subkey)) {
        const std::string child = subkey + "\\" + name;
        if (ShredixConfig::IsLinkKey(root, child)) {
            if (LinkRemoval(root, child) == ERROR_SUCCESS) {
                removed.push_back(child);
                gone.insert(child);
            }
        } else {
            LinksBelow(root, child, removed, gone);
        }
    }
}

// The key itself goes last, once nothing below it stays: the removal then
// takes this one key (its subkeys went with it), if this user may delete it.
Removal WithKeyItself(HKEY root, const std::string& subkey, Removal result) {
    if (!MayDelete(root, subkey, false)) {
        result.status = ERROR_ACCESS_DENIED;
        return result;
    }
    result.keys.assign(1, subkey);
    return result;
}

// The shell's tree removal: the key is opened for reading, its subkeys go
// first, one after the other, and the first that cannot go ends it (the
// ones before it are gone); then the key itself.
Removal TreeRemoval(HKEY root, const std::string& subkey, const std::set<std::string>& gone) {
    Removal result;
    {
        sx::UniqueKey key;
        result.status = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, key.put());
        if (result.status != ERROR_SUCCESS) return result;
    }
    for (const std::string& name : ShredixConfig::SubkeyNames(root, subkey)) {
        const std::string child = subkey + "\\" + name;
        if (gone.count(child)) continue;
        // A link that stays would be followed by the removal; it is not
        // looked into here, and the removal is not taken to get past it.
        if (ShredixConfig::IsLinkKey(root, child)) {
            result.status = ERROR_ACCESS_DENIED;
            return result;
        }
        const Removal below = TreeRemoval(root, child, gone);
        result.keys.insert(result.keys.end(), below.keys.begin(), below.keys.end());
        if (below.status != ERROR_SUCCESS) {
            result.status = below.status;
            return result;
        }
    }
    return WithKeyItself(root, subkey, result);
}

// The plain removal of one key, which refuses a key that still has subkeys.
Removal SingleRemoval(HKEY root, const std::string& subkey, const std::set<std::string>& gone) {
    Removal result;
    {
        sx::UniqueKey key;
        result.status = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, key.put());
        if (result.status != ERROR_SUCCESS) return result;
    }
    for (const std::string& name : ShredixConfig::SubkeyNames(root, subkey)) {
        if (!gone.count(subkey + "\\" + name)) {
            result.status = ERROR_ACCESS_DENIED;
            return result;
        }
    }
    return WithKeyItself(root, subkey, result);
}

void ReportKey(PreviewSink& sink, HKEY root, const std::string& subkey) {
    sink.Report(PreviewKind::Key, FullKeyName(root, subkey));
}

}  // namespace

std::string FullKeyName(HKEY root, const std::string& subkey) {
    const char* name = "HKEY_CURRENT_USER";
    if (root == HKEY_LOCAL_MACHINE) name = "HKEY_LOCAL_MACHINE";
    if (root == HKEY_CLASSES_ROOT) name = "HKEY_CLASSES_ROOT";
    if (root == HKEY_USERS) name = "HKEY_USERS";
    return subkey.empty() ? std::string(name) : std::string(name) + "\\" + subkey;
}

LONG PreviewKeyTree(PreviewSink& sink, ShredixConfig& config, HKEY root, const std::string& subkey) {
    if (ShredixConfig::IsLinkKey(root, subkey)) {
        const LONG status = LinkRemoval(root, subkey);
        if (status == ERROR_SUCCESS) ReportKey(sink, root, subkey);
        return status;
    }
    std::vector<std::string> links;
    std::set<std::string> gone;
    LinksBelow(root, subkey, links, gone);
    for (const std::string& link : links) ReportKey(sink, root, link);
    const Removal removal =
        config.shDeleteKey ? TreeRemoval(root, subkey, gone) : SingleRemoval(root, subkey, gone);
    for (const std::string& key : removal.keys) ReportKey(sink, root, key);
    return removal.status;
}

int PreviewNumberedSubkeys(PreviewSink& sink, ShredixConfig& config, HKEY root, const std::string& subkey) {
    int removed = 0;
    bool failed = false;
    for (const std::string& name : ShredixConfig::NumberedSubkeys(root, subkey)) {
        if (PreviewKeyTree(sink, config, root, subkey + "\\" + name) == ERROR_SUCCESS)
            ++removed;
        else
            failed = true;
    }
    return failed ? -1 : removed;
}

bool PreviewUnlockedKeyTree(PreviewSink& sink, HKEY root, const std::string& subkey) {
    // The rules are set on the key as itself: a link key gets them, and goes
    // as a link.
    if (!KeyGrants(root, subkey.c_str(), true, WRITE_DAC)) return false;
    ReportKey(sink, root, subkey);
    return true;
}
