// The kinetool executable: one run of the driver, ended with its status.
#include <cstdlib>
#include <iostream>

#include "tool/KaDriver.h"

int main(int argc, char** argv) { std::exit(KinetoolMain(argc, argv, std::cout, std::cerr)); }
