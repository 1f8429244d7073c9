// Entry point of the VL42.10 control program.
#include <filesystem>

#include "device/debug_log.h"

int main() {
    if (std::filesystem::exists("savelog.ini")) InitConsoleWindow(L"save.log");
    LogPrintfW(L"Pelcor DSP Audio starting\n");
    return 0;
}
