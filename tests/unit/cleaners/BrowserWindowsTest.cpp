#include <gtest/gtest.h>

#include "common/Owners.h"
#include "support/AppFixture.h"

namespace {

const char kFrameClass[] = "IEFrame";

// A stand-in for a browser window: counts the close requests and closes
// after refusing a number of them.
struct StandIn {
    int refusals = 0;
    int requests = 0;
};

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        auto* standIn = reinterpret_cast<StandIn*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (standIn && ++standIn->requests > standIn->refusals) DestroyWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeStandIn(StandIn& standIn) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = StandInProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kFrameClass;
    RegisterClassA(&windowClass);  // fails harmlessly once registered
    HWND window = CreateWindowExA(0, kFrameClass, "stand-in", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&standIn));
    return window;
}

// A stand-in on a thread that stops answering messages until released.
struct HungStandIn {
    StandIn standIn{1000};
    HWND window = nullptr;
    sx::UniqueHandle ready{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    sx::UniqueHandle release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

DWORD WINAPI HungThread(void* parameter) {
    auto* hung = static_cast<HungStandIn*>(parameter);
    hung->window = MakeStandIn(hung->standIn);
    SetEvent(hung->ready.get());
    WaitForSingleObject(hung->release.get(), 60000);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    DestroyWindow(hung->window);
    return 0;
}

}  // namespace

using BrowserWindows = AppFixture;

TEST_F(BrowserWindows, SixRequestsToAWindowThatRefusesCountedAfreshPerWindow) {
    StandIn stubborn{1000}, yielding{2};
    HWND stubbornWindow = MakeStandIn(stubborn);
    HWND yieldingWindow = MakeStandIn(yielding);
    ASSERT_EQ(FindWindowA(kFrameClass, nullptr), yieldingWindow) << "the newer window comes first";

    EXPECT_TRUE(app->CloseBrowserWindows(kFrameClass));

    EXPECT_EQ(yielding.requests, 3);
    EXPECT_FALSE(IsWindow(yieldingWindow));
    EXPECT_EQ(stubborn.requests, 6);
    EXPECT_TRUE(IsWindow(stubbornWindow)) << "left open; the run goes on";
    DestroyWindow(stubbornWindow);
    EXPECT_TRUE(app->CloseBrowserWindows(kFrameClass)) << "no window: nothing to do";
}

TEST_F(BrowserWindows, AWindowThatStopsAnsweringCannotHoldTheRun) {
    HungStandIn hung;
    sx::UniqueHandle thread(CreateThread(nullptr, 0, HungThread, &hung, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(hung.ready.get(), 10000), WAIT_OBJECT_0);

    EXPECT_TRUE(app->CloseBrowserWindows(kFrameClass));

    SetEvent(hung.release.get());
    ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
    EXPECT_LE(hung.standIn.requests, 1) << "one request is all it can take in";
}
