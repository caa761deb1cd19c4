#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shredix/cleaners/KeySecurity.h"
#include "shredix/engine/Platform.h"
#include "support/AppFixture.h"
#include "unit/cleaners/PreviewRecording.h"
#include "unit/cleaners/TestKeys.h"

using testkeys::DaclAces;
using testkeys::DaclBytes;
using testkeys::KeyExists;
using testkeys::ReadString;
using testkeys::SetDacl;
using testkeys::SetString;

namespace {

const std::string kProvider = "Software\\Microsoft\\Protected Storage System Provider";
const std::string kFormDataType = "e161255a-37c3-11d2-bcaa-00c04fd929db";
const std::string kIntelliForms = "Software\\Microsoft\\Internet Explorer\\IntelliForms";
const std::string kNeighbour = "Software\\Microsoft\\Internet Explorer\\IntelliForms Kept";
const std::string kOtherUser = kProvider + "\\S-1-5-21-9-9-9-9";

}  // namespace

TEST(SidText, FromAuthorityAndSubAuthorities) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY, world = SECURITY_WORLD_SID_AUTHORITY;
    const struct {
        SID_IDENTIFIER_AUTHORITY* authority;
        std::vector<DWORD> subs;
        const char* text;
    } cases[] = {
        {&nt, {21, 7, 8, 9, 1000}, "S-1-5-21-7-8-9-1000"},
        {&nt, {18}, "S-1-5-18"},
        {&world, {0}, "S-1-1-0"},
        {&nt, {21, 4294967295u, 1, 2, 500}, "S-1-5-21-4294967295-1-2-500"},
    };
    for (const auto& c : cases) {
        DWORD s[8] = {};
        for (size_t i = 0; i < c.subs.size(); ++i) s[i] = c.subs[i];
        sx::UniqueAllocatedSid sid;
        ASSERT_TRUE(AllocateAndInitializeSid(c.authority, static_cast<BYTE>(c.subs.size()), s[0], s[1],
                                             s[2], s[3], s[4], s[5], s[6], s[7], sid.put()));
        std::string text;
        FormatSid(sid.get(), text);
        EXPECT_EQ(text, c.text);
    }

    sx::UniqueHeapBlock user;
    ASSERT_TRUE(GetCurrentUserSid(user));
    std::string text;
    FormatSid(user.get(), text);
    EXPECT_EQ(text, testkeys::CurrentUserSidText()) << "the token user as the platform writes it";
}

class FormData : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        sid = testkeys::CurrentUserSidText();
        userKey = kProvider + "\\" + sid;
        dataKey = userKey + "\\Data";
        formDataKey = dataKey + "\\" + kFormDataType;
        config.cleanAutoComplete = TRUE;
        SetString(HKEY_CURRENT_USER, kIntelliForms + "\\SPW", "site", "saved password");
        SetString(HKEY_CURRENT_USER, kNeighbour, "v", "keep");
    }
    void TearDown() override {
        for (const std::string& key : {userKey, kOtherUser, kIntelliForms, kNeighbour})
            testkeys::RemoveTree(HKEY_CURRENT_USER, key);
        RegDeleteKeyA(HKEY_CURRENT_USER, kProvider.c_str());
        AppFixture::TearDown();
    }
    // The provider's keys of this user and of another, as the system leaves
    // them: the form data locked against everything but reading and changing
    // its rules.
    void PlantProviderKeys(HKEY root, const std::string& user) {
        const std::string data = kProvider + "\\" + user + "\\Data";
        const std::string formData = data + "\\" + kFormDataType;
        SetString(root, formData, "v", "typed into a form");
        SetString(root, formData + "\\Item\\Deeper", "v", "more form data");
        SetString(root, data + "\\5e7e8100-9138-11d1-945a-00c04fc308ff", "v", "another data type");
        SetString(root, kProvider + "\\" + user + "\\Other", "v", "keep");
        SetString(root, kOtherUser + "\\Data\\" + kFormDataType, "v", "someone else's");
    }
    void LockFormData() {
        const std::string locked = "D:P(A;;0x60000;;;" + sid + ")";
        for (const std::string& key :
             {formDataKey + "\\Item\\Deeper", formDataKey + "\\Item", formDataKey, dataKey})
            ASSERT_TRUE(SetDacl(HKEY_CURRENT_USER, key, locked)) << key;
        ASSERT_TRUE(SetDacl(HKEY_CURRENT_USER, userKey, "D:P(A;;0x60019;;;" + sid + ")(A;;0xf003f;;;SY)"));
    }
    void ExpectBystandersKept(HKEY root, const std::string& user) {
        EXPECT_EQ(ReadString(root, kProvider + "\\" + user + "\\Data\\5e7e8100-9138-11d1-945a-00c04fc308ff", "v"),
                  "another data type");
        EXPECT_EQ(ReadString(root, kProvider + "\\" + user + "\\Other", "v"), "keep");
        EXPECT_EQ(ReadString(root, kOtherUser + "\\Data\\" + kFormDataType, "v"), "someone else's");
        EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kNeighbour, "v"), "keep");
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kIntelliForms));
    }

    std::string sid, userKey, dataKey, formDataKey;
};

TEST_F(FormData, LockedTreeGoesAndTheUserKeyGetsItsRulesBack) {
    if (IsNotNtPlatform()) GTEST_SKIP() << "NT family only";
    PlantProviderKeys(HKEY_CURRENT_USER, sid);
    LockFormData();
    const std::string userRules = DaclBytes(HKEY_CURRENT_USER, userKey);
    ASSERT_FALSE(userRules.empty());
    ASSERT_NE(SHDeleteKeyA(HKEY_CURRENT_USER, formDataKey.c_str()), ERROR_SUCCESS)
        << "the locked tree resists a plain delete";
    ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, formDataKey + "\\Item\\Deeper"));

    EXPECT_TRUE(app->ClearAutoComplete());

    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, formDataKey));
    EXPECT_EQ(DaclBytes(HKEY_CURRENT_USER, userKey), userRules);
    EXPECT_EQ(DaclAces(HKEY_CURRENT_USER, dataKey),
              (std::vector<std::string>{"0 3 f003f " + sid, "0 3 f003f S-1-5-18"}));
    ExpectBystandersKept(HKEY_CURRENT_USER, sid);
    EXPECT_EQ(LogBody(), "");
}

TEST_F(FormData, ARegistryLinkInTheTreeDoesNotOpenItsTarget) {
    if (IsNotNtPlatform()) GTEST_SKIP() << "NT family only";
    PlantProviderKeys(HKEY_CURRENT_USER, sid);
    const std::string victim = "Software\\Shredix Link Target";
    SetString(HKEY_CURRENT_USER, victim + "\\Child", "v", "not named");
    ASSERT_TRUE(testkeys::CreateUserLink(formDataKey + "\\Item\\Link", victim));
    ASSERT_EQ(ReadString(HKEY_CURRENT_USER, formDataKey + "\\Item\\Link\\Child", "v"), "not named");
    LockFormData();
    const std::string locked = "D:P(A;;0x60000;;;" + sid + ")";
    ASSERT_TRUE(SetDacl(HKEY_CURRENT_USER, victim, locked));
    const std::string victimRules = DaclBytes(HKEY_CURRENT_USER, victim);

    EXPECT_TRUE(app->ClearAutoComplete());

    EXPECT_EQ(DaclBytes(HKEY_CURRENT_USER, victim), victimRules) << "its rules are not the cleaner's to change";
    testkeys::Unlock(HKEY_CURRENT_USER, victim);
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, victim + "\\Child", "v"), "not named");
    testkeys::Unlock(HKEY_CURRENT_USER, formDataKey);
    // The link went as a link.
    EXPECT_FALSE(testkeys::DeleteUserLink(formDataKey + "\\Item\\Link"));
    testkeys::RemoveTree(HKEY_CURRENT_USER, victim);
}

TEST_F(FormData, WithoutProviderKeysOnlyIntelliFormsGoesSilently) {
    if (IsNotNtPlatform()) GTEST_SKIP() << "NT family only";
    config.cleanAutoComplete = FALSE;
    app->ClearAutoComplete();
    ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, kIntelliForms)) << "not selected: untouched";

    config.cleanAutoComplete = TRUE;
    EXPECT_TRUE(app->ClearAutoComplete());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kIntelliForms));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userKey)) << "nothing made on the way";
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kNeighbour, "v"), "keep");
    EXPECT_EQ(LogBody(), "");
}

// Run by the copy of this program that sees Windows 98.
class FormData9x : public FormData {
protected:
    void SetUp() override {
        FormData::SetUp();
        char name[260] = "";
        DWORD size = sizeof name;
        ASSERT_TRUE(GetUserNameA(name, &size) && name[0]);
        user = name;
        machineUserKey = kProvider + "\\" + user;
    }
    void TearDown() override {
        testkeys::RemoveTree(HKEY_LOCAL_MACHINE, machineUserKey);
        testkeys::RemoveTree(HKEY_LOCAL_MACHINE, kOtherUser);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProvider.c_str());
        FormData::TearDown();
    }
    std::string user, machineUserKey;
};

TEST_F(FormData9x, TheUsersFormDataUnderTheMachineKeyGoes) {
    if (!IsNotNtPlatform()) GTEST_SKIP() << "Windows 9x family only";
    PlantProviderKeys(HKEY_LOCAL_MACHINE, user);
    PlantProviderKeys(HKEY_CURRENT_USER, sid);

    EXPECT_TRUE(app->ClearAutoComplete());

    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, machineUserKey + "\\Data\\" + kFormDataType));
    ExpectBystandersKept(HKEY_LOCAL_MACHINE, user);
    // The user's hive is not touched apart from IntelliForms.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, formDataKey + "\\Item\\Deeper", "v"), "more form data");
    ExpectBystandersKept(HKEY_CURRENT_USER, sid);
}

// The 9x family keeps no access rules: a preview reports the user's form
// data under the machine key, which the run then removes, and changes nothing.
TEST_F(FormData9x, APreviewReportsWhatTheRunRemoves) {
    if (!IsNotNtPlatform()) GTEST_SKIP() << "Windows 9x family only";
    PlantProviderKeys(HKEY_LOCAL_MACHINE, user);
    const std::string formData = machineUserKey + "\\Data\\" + kFormDataType;

    RecordingSink sink;
    {
        PreviewScope previewing(*app, sink);
        EXPECT_TRUE(app->ClearAutoComplete());
    }
    EXPECT_EQ(sink.Findings(), (std::vector<std::string>{"G:My Auto-Complete History",
                                                         "K:HKEY_CURRENT_USER\\" + kIntelliForms,
                                                         "K:HKEY_LOCAL_MACHINE\\" + formData}));
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, formData + "\\Item\\Deeper", "v"), "more form data");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kIntelliForms + "\\SPW", "site"), "saved password");

    EXPECT_TRUE(app->ClearAutoComplete());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, formData));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kIntelliForms));
    ExpectBystandersKept(HKEY_LOCAL_MACHINE, user);
}
