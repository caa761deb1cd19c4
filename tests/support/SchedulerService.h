// The Task Scheduler service, which Windows runs at boot and Wine starts
// only on demand. scripts/test.sh starts it for the whole run (right after a
// prefix boots the service manager is busy and a start asked for from a
// long-running process keeps failing); tests check it and, when it is not
// running yet, try to start it for a while.
#pragma once

#include <windows.h>

namespace testsupport {

// True once the service runs (tries for up to half a minute).
inline bool StartScheduler() {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceA(manager, "Schedule", SERVICE_START | SERVICE_QUERY_STATUS);
    bool running = false;
    for (int second = 0; service && second < 30 && !running; ++second) {
        SERVICE_STATUS status = {};
        running = QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
        if (!running && status.dwCurrentState == SERVICE_STOPPED) StartServiceA(service, 0, nullptr);
        if (!running) Sleep(1000);
    }
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return running;
}

}  // namespace testsupport
