#pragma once

#include "TestPlatform.h"

#include "app/MDIForm1.h"
#include "platform/ProgramState.h"

#include <memory>

class frmCycleLogging;
class frmVirtualPanel;

// The launch pad as the program starts it, with both tools (the Virtual Panel and the Cycle/Logging window),
// on a platform whose seams are all faked. The launch pad takes a copy of the platform when it is built:
// replace a seam in `test.platform` before Show().
struct LaunchPadFixture {
    explicit LaunchPadFixture(qint16 comPort = 1) { state.ComPort = comPort; }

    // Builds the launch pad and shows it. With `load`, start-up comes first: the configuration file is read
    // (the prompter answers its box), which sets the port.
    MDIForm1& Show(bool load = false);
    // A tool opened from the Tools menu of the shown launch pad; nullptr when none opened.
    frmVirtualPanel* OpenVirtualPanel();
    frmCycleLogging* OpenCycling();

    TestPlatform test;
    ProgramState state;
    std::unique_ptr<MDIForm1> pad;
};
