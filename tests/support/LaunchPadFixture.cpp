/*
 * Builds the launch pad with factories for both tools, then opens a tool the way a user would,
 * through its Tools menu action.
 */
#include "LaunchPadFixture.h"

#include "cycling/frmCycleLogging.h"
#include "link/frmVirtualPanel.h"

#include <QAction>

MDIForm1& LaunchPadFixture::Show(bool load) {
    pad = std::make_unique<MDIForm1>(state, test.platform);
    pad->SetTools([](ToolHost& host) -> QWidget* { return new frmVirtualPanel(host); },
                  [](ToolHost& host) -> QWidget* { return new frmCycleLogging(host); });
    if (load)
        pad->Load();
    pad->show();
    return *pad;
}

frmVirtualPanel* LaunchPadFixture::OpenVirtualPanel() {
    // Triggering the action runs the menu's own handler. findChild then gives nullptr when no
    // window of that type was created under the pad.
    pad->mnuVirtualPanel->trigger();
    return pad->findChild<frmVirtualPanel*>();
}

frmCycleLogging* LaunchPadFixture::OpenCycling() {
    pad->mnuCycling->trigger();
    return pad->findChild<frmCycleLogging*>();
}
