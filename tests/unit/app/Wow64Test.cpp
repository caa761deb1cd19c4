#include <gtest/gtest.h>

#include "common/Wow64.h"

namespace {

BOOL WINAPI SaysWow64(HANDLE, PBOOL wow64) {
    *wow64 = TRUE;
    return TRUE;
}
BOOL WINAPI SaysNative(HANDLE, PBOOL wow64) {
    *wow64 = FALSE;
    return TRUE;
}
BOOL WINAPI Fails(HANDLE, PBOOL wow64) {
    *wow64 = TRUE;  // what a failed call leaves is not an answer
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

}  // namespace

// Only a successful answer of "WOW64" stops the 32-bit build; a failed
// question does not.
TEST(Wow64, OnlyASuccessfulYesRefuses) {
    EXPECT_TRUE(sx::RunsUnderWow64(SaysWow64));
    EXPECT_FALSE(sx::RunsUnderWow64(SaysNative));
    EXPECT_FALSE(sx::RunsUnderWow64(Fails));
}

// The system's own answer for this test program. Only the 64-bit build runs
// here (the machines that run the tests start no 32-bit program), and a
// 64-bit process is never under WOW64.
TEST(Wow64, ThisProcessIsNative) {
#ifdef _WIN64
    EXPECT_FALSE(sx::RunsUnderWow64());
#else
    GTEST_SKIP() << "a 32-bit test program: the answer depends on the Windows it runs on";
#endif
}
