// Internet Explorer's stored form data: the IntelliForms key and the
// AutoComplete data that the Protected Storage provider keeps in the
// registry. On NT the provider's keys are locked to the system; the cleaner
// opens them for the user, deletes the data and puts the user key's own
// rules back. Failures are silent. A preview changes no rules: it reports
// the keys that would go.
#include "shredix/app/ShredixApp.h"

#include "common/Format.h"
#include "shredix/cleaners/KeySecurity.h"
#include "shredix/cleaners/RegistryPreview.h"
#include "shredix/engine/Platform.h"

namespace {

const char kIntelliFormsKey[] = "Software\\Microsoft\\Internet Explorer\\IntelliForms";
const char kProviderKey[] = "Software\\Microsoft\\Protected Storage System Provider";
const char kFormDataType[] = "e161255a-37c3-11d2-bcaa-00c04fd929db";

// The 9x family keeps the data under the machine key, per user name.
void DeleteFormData9x(ShredixConfig& config, PreviewSink* preview) {
    char user[260] = "";
    DWORD size = sizeof user;
    // Without a name the path would name the provider's own Data key.
    if (!GetUserNameA(user, &size) || user[0] == '\0') return;
    const std::string formData = Format("%s\\%s\\Data\\%s", kProviderKey, user, kFormDataType);
    if (preview) {
        PreviewKeyTree(*preview, config, HKEY_LOCAL_MACHINE, formData);
        return;
    }
    config.DeleteKeyTree(HKEY_LOCAL_MACHINE, formData.c_str());
}

void DeleteFormDataNt(ShredixConfig& config, PreviewSink* preview) {
    sx::UniqueHeapBlock sid;
    if (!GetCurrentUserSid(sid)) return;
    std::string sidText;
    FormatSid(sid.get(), sidText);
    const std::string userKey = Format("%s\\%s", kProviderKey, sidText.c_str());
    const std::string dataKey = userKey + "\\Data";
    const std::string formDataKey = dataKey + "\\" + kFormDataType;
    // No rules are changed in a preview: the tree goes where the user may
    // change its rules.
    if (preview) {
        PreviewUnlockedKeyTree(*preview, HKEY_CURRENT_USER, formDataKey);
        return;
    }

    // The user key's own rules come back on every way out; the data key
    // keeps the granting rules.
    sx::UniqueHeapBlock savedRules;
    SaveKeySecurity(HKEY_CURRENT_USER, userKey.c_str(), savedRules);
    auto restore = sx::MakeScopeExit([&] {
        if (savedRules) ApplyKeySecurity(HKEY_CURRENT_USER, userKey.c_str(), savedRules.get(), false);
    });

    SECURITY_DESCRIPTOR granting;
    sx::UniqueHeapBlock grantingAcl;
    if (BuildUserSystemDescriptor(sid.get(), granting, grantingAcl)) {
        ApplyKeySecurity(HKEY_CURRENT_USER, userKey.c_str(), &granting, false);
        ApplyKeySecurity(HKEY_CURRENT_USER, dataKey.c_str(), &granting, false);
        ApplyKeySecurity(HKEY_CURRENT_USER, formDataKey.c_str(), &granting, true);
        config.DeleteKeyTree(HKEY_CURRENT_USER, formDataKey.c_str());
    }
}

}  // namespace

bool ShredixApp::ClearAutoComplete() {
    try {
        if (!config.cleanAutoComplete) return true;
        if (Previewing()) {
            preview->Report(PreviewKind::Group, "My Auto-Complete History");
            PreviewKeyTree(*preview, config, HKEY_CURRENT_USER, kIntelliFormsKey);
        } else {
            config.DeleteKeyTree(HKEY_CURRENT_USER, kIntelliFormsKey);
        }
        if (IsNotNtPlatform())
            DeleteFormData9x(config, preview);
        else
            DeleteFormDataNt(config, preview);
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearAutoComplete()");
        return false;
    }
    return true;
}
