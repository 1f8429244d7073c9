// Entry point of the VL42.10 control program.
#include <cstdlib>
#include <filesystem>

#include "device/debug_log.h"
#include "device/hid_backend.h"
#include "sim/virtual_processor.h"

int main() {
    if (std::filesystem::exists("savelog.ini")) InitConsoleWindow(L"save.log");
    // The virtual processor stands in for the real one when VL42_SIMULATOR is set.
    if (std::getenv("VL42_SIMULATOR")) hid::SetBackend(&sim::SharedProcessor());
    LogPrintfW(L"Pelcor DSP Audio starting\n");
    return 0;
}
