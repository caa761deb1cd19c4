// Stands in for the wizard: leaves a note beside itself saying it was started.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string note = self;
    note = note.substr(0, note.find_last_of('\\') + 1) + "wizard-started.txt";
    FILE* file = std::fopen(note.c_str(), "w");
    if (!file) return 1;
    std::fputs(self, file);
    std::fclose(file);
    return 0;
}
