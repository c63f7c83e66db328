#pragma once

#include <QString>

// Shows the user's manual. False when nothing could open the file.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual bool Open(const QString& path) = 0;
};
