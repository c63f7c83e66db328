#pragma once

#include <QString>
#include <QtGlobal>

// The headless platform cannot raise a window or pass on a fixed size, and says so each time; that is no
// fault in a test. Installs a message handler that drops those two warnings and passes on everything else.
inline void QuietenHeadlessWarnings() {
    static QtMessageHandler passOn = nullptr;
    passOn =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message != QLatin1String("This plugin does not support raise()") &&
                message != QLatin1String("This plugin does not support propagateSizeHints()"))
                passOn(type, context, message);
        });
}
