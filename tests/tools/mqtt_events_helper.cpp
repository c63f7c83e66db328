// A process that publishes a run's events through MqttEvents until it is killed: the runner of the last-will
// test, and a stand-in for the runner's publishing in bench/run-mqtt-scale.
//   mqtt_events_helper URL [--every-ms MS]
// Tells its connection lines on standard output; with --every-ms, a status "Monitoring" and then a TE4a
// record (run time in seconds, six readings) every MS milliseconds.
#include "MqttEvents.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    int everyMs = 0;
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--every-ms"))
        everyMs = arguments[2].toInt();
    if ((arguments.size() != 1 && everyMs <= 0)) {
        std::fputs("Usage: mqtt_events_helper mqtt://HOST[:PORT]/PREFIX [--every-ms MS]\n", stderr);
        return 2;
    }
    QString error;
    std::unique_ptr<RunEvents> events = MakeMqttEvents(arguments[0], error, [](const QString& line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    });
    if (!events) {
        std::fputs(qPrintable(error + QLatin1Char('\n')), stderr);
        return 2;
    }
    QTimer timer;
    qint64 number = 0;
    if (everyMs > 0) {
        events->Status(QStringLiteral("Monitoring"));
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++number;
            const QByteArray time = QByteArray::number(double(number) * everyMs / 1000, 'f', 1);
            events->Record(number, ">ON: " + time + " +20.1 +15.2 +10.3 +20.0 +10.0 +5.0");
        });
        timer.start(everyMs);
    }
    return app.exec();
}
