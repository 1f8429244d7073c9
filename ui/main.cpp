// Entry point of the VL42.10 control program. The command line is not read.
#include "ui/run_program.h"

int main() { return RunProgram(); }
