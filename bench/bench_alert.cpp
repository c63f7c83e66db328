// What a day of steady alarms costs the Alert window: the process's memory and the time per message while
// messages of a chiller's length arrive one after another.
//
//   bench_alert [messages]        (default 200000, about 5 MB of text)
#include "ProcessUsage.h"
#include "link/AlertWindow.h"
#include "link/frmAlert.h"
#include "platform/ProgramState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long messages = argc > 1 ? atol(argv[1]) : 200000;

    ProgramState state;
    QWidget owner;
    owner.show();
    AlertWindow alert(&owner, state);
    alert.Prepare();
    alert.AlertMessage("ALARM:0\r\n");
    QApplication::processEvents();
    const long startKiB = RssKiB();

    QElapsedTimer clock;
    clock.start();
    qint64 bytes = 0;
    for (long i = 1; i <= messages; ++i) {
        const QByteArray message =
            "ALARM:" + QByteArray::number(i % 97) + " T=" + QByteArray::number(i) + "\r\n";
        alert.AlertMessage(message);
        bytes += message.size();
        if (i % 1000 == 0)
            QApplication::processEvents();
        if (i % (messages / 5 > 0 ? messages / 5 : 1) == 0)
            std::printf(
                "%8ld messages, %9lld bytes sent: text %6lld characters, RSS %+7ld KiB, %.1f us/message\n", i,
                (long long)bytes, (long long)alert.Text().size(), RssKiB() - startKiB,
                clock.nsecsElapsed() / 1000.0 / i);
    }
    return 0;
}
