#include <cstdlib>
#include <iostream>

#include "tool/KaDriver.h"
#include "toolkit/system/KtSignal.h"

// The kinetool executable: one run of the driver, ended with its status.
int main(int argc, char** argv) {
    // An interrupted save must not leave its half-written file behind.
    KtInstallCleanupHandlers();
    std::exit(KinetoolMain(argc, argv, std::cout, std::cerr));
}
