/* Imports GetTickCount64 directly, which Windows before Vista lacks. */
#include <windows.h>

int main(void) { return (int)(GetTickCount64() & 1); }
