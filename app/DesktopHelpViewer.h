#pragma once

#include "platform/HelpViewer.h"

// Hands the user's manual to the desktop's default handler for its file type.
class DesktopHelpViewer : public HelpViewer {
public:
    bool Open(const QString& path) override;
};
