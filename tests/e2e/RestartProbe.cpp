// Hands its arguments to the restart removal, as the Auto-Cleaner does at its end.
#include <string>
#include <vector>

#include "shredix/engine/RestartDelete.h"

int main(int argc, char** argv) {
    std::vector<std::string> paths(argv + 1, argv + argc);
    return ScheduleDeletesAtRestart(paths) ? 0 : 1;
}
