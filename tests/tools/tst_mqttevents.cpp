#include "MqttBroker.h"
#include "MqttEvents.h"
#include "TestPlatform.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// In each test that needs a broker.
#define REQUIRE_BROKER()                                                                                     \
    if (MosquittoBroker::Program().isEmpty())                                                                \
    QSKIP("mosquitto is not installed (Debian package mosquitto)")

// Generous: a broker and a client on one loaded machine, a reconnection back-off of up to two seconds.
constexpr int Patience = 20000;

QJsonObject Object(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// What a stream of events told, in order.
struct Told {
    QStringList lines;
    MqttEvents::Tell Tell() {
        return [this](const QString& line) { lines.append(line); };
    }
    qsizetype Count(const QString& start) const {
        qsizetype count = 0;
        for (const QString& line : lines)
            count += line.startsWith(start) ? 1 : 0;
        return count;
    }
};

// The object of `json` with the time stamp of the tests' clock.
QJsonObject Stamped(const QByteArray& json) {
    QJsonObject object = Object(json);
    object.insert(QStringLiteral("time"), QStringLiteral("2026-01-05T10:15:32+01:00"));
    return object;
}

QList<qint64> RecordNumbers(const QList<QByteArray>& payloads) {
    QList<qint64> numbers;
    for (const QByteArray& payload : payloads)
        numbers.append(qint64(Object(payload).value(QStringLiteral("record")).toDouble()));
    return numbers;
}

QList<qint64> Range(qint64 from, qint64 to) {
    QList<qint64> numbers;
    for (qint64 n = from; n <= to; ++n)
        numbers.append(n);
    return numbers;
}

} // namespace

class TestMqttEvents : public QObject {
    Q_OBJECT

    ManualClock clock;

    // The events on `broker` under `prefix`, started (a failure is warned of; the test's wait for the
    // connection then fails).
    std::unique_ptr<MqttEvents> Events(const MosquittoBroker& broker, const QString& prefix, Told& told,
                                       const MqttEvents::Options& options = MqttEvents::Options()) {
        QString error;
        const auto address = MqttEvents::ParseUrl(broker.Url(prefix), error);
        auto events = std::make_unique<MqttEvents>(*address, clock, told.Tell(), options);
        if (!events->Start(error))
            qWarning("%s", qPrintable(error));
        return events;
    }

    QByteArray Record(qint64 number) {
        return ">ON: " + QByteArray::number(number) + ".0 +20.1 +15.2 +10.3 +20.0 +10.0 +5.0";
    }

private slots:
    void init() { clock.now = QDateTime(QDate(2026, 1, 5), QTime(10, 15, 32), Qt::OffsetFromUTC, 3600); }

    void parseUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("the default port")
            << QStringLiteral("mqtt://broker.lab/climate-room/chiller-1") << QStringLiteral("broker.lab")
            << 1883 << QStringLiteral("climate-room/chiller-1");
        QTest::newRow("a port, a trailing slash")
            << QStringLiteral("mqtt://127.0.0.1:1884/c7/") << QStringLiteral("127.0.0.1") << 1884
            << QStringLiteral("c7");
        QTest::newRow("IPv6") << QStringLiteral("mqtt://[::1]:1883/c7") << QStringLiteral("::1") << 1883
                              << QStringLiteral("c7");
    }

    void parseUrl() {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, prefix);
        QString error;
        const auto address = MqttEvents::ParseUrl(url, error);
        QVERIFY2(address, qPrintable(error));
        QCOMPARE(address->host, host);
        QCOMPARE(address->port, port);
        QCOMPARE(address->prefix, prefix);
    }

    void badUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("why");
        const auto row = [](const char* url, const char* why) {
            QTest::newRow(url) << QString::fromUtf8(url) << QString::fromUtf8(why);
        };
        row("http://broker/c7", "it must start with mqtt://");
        row("broker:1883/c7", "it must start with mqtt://");
        row("mqtt:///c7", "it names no host");
        row("mqtt://broker", "it names no topic prefix after the host");
        row("mqtt://broker:1883/", "it names no topic prefix after the host");
        row("mqtt://broker:0/c7", "the port must be 1 to 65535");
        row("mqtt://broker:65536/c7", "Invalid port");
        row("mqtt://lab:secret@broker/c7", "a user name or password is not supported");
        row("mqtt://broker/lab/%23", "the prefix must not hold +, # or NUL");
        row("mqtt://broker/c7?qos=2", "it has a query or fragment after the prefix");
    }

    // One clear message naming the address, the form it should have and what is wrong; the runner's factory
    // refuses it with the same words, before any connection.
    void badUrl() {
        QFETCH(QString, url);
        QFETCH(QString, why);
        QString error;
        QVERIFY(!MqttEvents::ParseUrl(url, error));
        QVERIFY2(error.startsWith(
                     QStringLiteral("\"%1\" is no MQTT address mqtt://HOST[:PORT]/PREFIX: ").arg(url)),
                 qPrintable(error));
        QVERIFY2(error.contains(why), qPrintable(error));
        QString factoryError;
        QVERIFY(!MakeMqttEvents(url, factoryError));
        QCOMPARE(factoryError, error);
    }

    // Each record of a data file reaches a subscriber once and in order, as JSON that holds the values of its
    // line: the time unit told by the first record, readings as numbers, messages without their '>'.
    void records_data() {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("expected"); // a JSON array of the records, without their time
        QTest::newRow("TE1 and TE2, a negative zero")
            << QList<QByteArray>{">OFF: +21.9", ">ON: +21.6 +19.4 -0.0"}
            << QByteArray(R"([{"record":1,"state":"OFF","readings":[21.9],"messages":[]},
                              {"record":2,"state":"ON","readings":[21.6,19.4,0],"messages":[]}])");
        QTest::newRow("TE4a hours, the regional comma")
            << QList<QByteArray>{">OFF: 0.00028 +21.0 +15.8 +13.2 +20.0 +10.0 +5.0",
                                 ">OFF: 1,50000 +20.9 +15.6 +12.9 +20.0 +10.0 +5.0"}
            << QByteArray(R"([{"record":1,"state":"OFF","runTime":0.00028,"runTimeUnit":"h",
                               "readings":[21,15.8,13.2,20,10,5],"messages":[]},
                              {"record":2,"state":"OFF","runTime":1.5,"runTimeUnit":"h",
                               "readings":[20.9,15.6,12.9,20,10,5],"messages":[]}])");
        QTest::newRow("TE4a minutes") << QList<QByteArray>{">ON: 0.017 +20.7 +14.9 +11.9 +15.0 +10.0 +5.0"}
                                      << QByteArray(R"([{"record":1,"state":"ON","runTime":0.017,
                                                         "runTimeUnit":"min",
                                                         "readings":[20.7,14.9,11.9,15,10,5],"messages":[]}])");
        QTest::newRow("TE4a seconds, one and two messages")
            << QList<QByteArray>{">ON: 5.0 +20.9 +20.1 +19.2 +15.0 +10.0 +5.0",
                                 ">ON: 7.0 +20.5 +19.4 +18.3 +15.0 +10.0 +5.0  >ALARM: 12",
                                 ">OFF: 8.0 +20.3 +19.1 +17.9 +15.0 +10.0 +5.0  >ALARM: 3 >STOP: 0"}
            << QByteArray(R"([{"record":1,"state":"ON","runTime":5,"runTimeUnit":"s",
                               "readings":[20.9,20.1,19.2,15,10,5],"messages":[]},
                              {"record":2,"state":"ON","runTime":7,"runTimeUnit":"s",
                               "readings":[20.5,19.4,18.3,15,10,5],"messages":["ALARM: 12"]},
                              {"record":3,"state":"OFF","runTime":8,"runTimeUnit":"s",
                               "readings":[20.3,19.1,17.9,15,10,5],"messages":["ALARM: 3","STOP: 0"]}])");
        QTest::newRow("glued signs, PON, no readings")
            << QList<QByteArray>{">OFF:+12.5-3.0", ">PON:", ">OFF: +1.5  >STOP: 0"}
            << QByteArray(R"([{"record":1,"state":"OFF","readings":[12.5,-3],"messages":[]},
                              {"record":2,"state":"PON","readings":[],"messages":[]},
                              {"record":3,"state":"OFF","readings":[1.5],"messages":["STOP: 0"]}])");
        QTest::newRow("code page text, an unreadable line")
            << QList<QByteArray>{">ON: +20.0  >ALARM: 7 \xB0"
                                 "C \x80",
                                 "garbage\x01"}
            << QByteArray(R"([{"record":1,"state":"ON","readings":[20],"messages":["ALARM: 7 °C €"]},
                              {"record":2,"unreadable":"garbage\u0001",
                               "problem":"no state word (>ON:, >OFF: or >PON:) at its start"}])");
    }

    void records() {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, expected);
        REQUIRE_BROKER();
        MosquittoBroker broker;
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        MqttSubscriber subscriber(broker.Port(), "lab/c1/record");
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.Subscribed(), Patience);
        Told told;
        auto events = Events(broker, QStringLiteral("lab/c1"), told);
        QTRY_COMPARE_WITH_TIMEOUT(told.Count(QStringLiteral("MQTT: connected to 127.0.0.1:")), 1, Patience);

        for (qsizetype i = 0; i < lines.size(); ++i)
            events->Record(i + 1, lines[i]);
        QTRY_COMPARE_WITH_TIMEOUT(events->Pending(), 0, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.Payloads("lab/c1/record").size(), lines.size(), Patience);

        const QList<QByteArray> payloads = subscriber.Payloads("lab/c1/record");
        const QJsonArray wanted = QJsonDocument::fromJson(expected).array();
        QCOMPARE(payloads.size(), wanted.size());
        for (qsizetype i = 0; i < payloads.size(); ++i) {
            QJsonObject got = Object(payloads[i]);
            QCOMPARE(got.take(QStringLiteral("time")).toString(),
                     QStringLiteral("2026-01-05T10:15:32+01:00"));
            QCOMPARE(got, wanted[i].toObject());
        }
    }

    // Status changes are retained, so a dashboard that opens later sees the run's state at once; alarms and
    // the messages a window would have shown go to the alarm topic.
    void statusAlarmsAndMessages() {
        REQUIRE_BROKER();
        MosquittoBroker broker;
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        MqttSubscriber live(broker.Port(), "lab/c2/#");
        QTRY_VERIFY_WITH_TIMEOUT(live.Subscribed(), Patience);
        Told told;
        auto events = Events(broker, QStringLiteral("lab/c2"), told);
        QTRY_COMPARE_WITH_TIMEOUT(told.Count(QStringLiteral("MQTT: connected to")), 1, Patience);

        events->Status(QStringLiteral("Running"));
        events->Alarm(">ALARM: 12");
        events->Message(QStringLiteral("Glemo Vizevo"), QStringLiteral("Time-out \u00b0C"));
        events->Alarm(">STOP: 0");
        events->Status(QStringLiteral("Stopped"));
        QTRY_COMPARE_WITH_TIMEOUT(live.Payloads("lab/c2/status").size(), 2, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(live.Payloads("lab/c2/alarm").size(), 3, Patience);

        const QList<QByteArray> status = live.Payloads("lab/c2/status");
        QCOMPARE(Object(status[0]), Stamped(R"({"status":"Running"})"));
        QCOMPARE(Object(status[1]), Stamped(R"({"status":"Stopped"})"));
        const QList<QByteArray> alarms = live.Payloads("lab/c2/alarm");
        QCOMPARE(Object(alarms[0]), Stamped(R"({"kind":"ALARM","text":"ALARM: 12"})"));
        QCOMPARE(Object(alarms[1]),
                 Stamped(R"({"kind":"message","title":"Glemo Vizevo","text":"Time-out °C"})"));
        QCOMPARE(Object(alarms[2]), Stamped(R"({"kind":"STOP","text":"STOP: 0"})"));

        MqttSubscriber later(broker.Port(), "lab/c2/#");
        QTRY_COMPARE_WITH_TIMEOUT(later.Messages().size(), 2, Patience);
        for (const MqttSubscriber::Message& message : later.Messages()) {
            QVERIFY(message.retain);
            if (message.topic == "lab/c2/online")
                QCOMPARE(message.payload, QByteArray("true"));
            else
                QCOMPARE(message.payload, status[1]);
        }
    }

    // The broker stopped mid-run and started again: every event keeps being taken at once, the ones made
    // meanwhile wait in the queue (its oldest dropped past the bound, told once) and reach the broker after
    // the reconnection, in order. A lasting subscriber session on a persistent broker gets every one of them.
    void brokerRestart_data() {
        QTest::addColumn<qsizetype>("bound");
        QTest::addColumn<int>("whileAway");
        QTest::addColumn<QList<qint64>>("afterwards");
        QTest::newRow("within the bound") << qsizetype(1000) << 20 << Range(6, 25);
        QTest::newRow("past the bound: the newest kept") << qsizetype(4) << 20 << Range(22, 25);
    }

    void brokerRestart() {
        QFETCH(qsizetype, bound);
        QFETCH(int, whileAway);
        QFETCH(QList<qint64>, afterwards);
        REQUIRE_BROKER();
        MosquittoBroker broker;
        QVERIFY2(broker.Start(true), qPrintable(broker.Error()));
        MqttSubscriber subscriber(broker.Port(), "lab/c3/record", "dashboard");
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.Subscribed(), Patience);
        Told told;
        MqttEvents::Options options;
        options.queueBound = bound;
        options.reconnectMax = 2;
        auto events = Events(broker, QStringLiteral("lab/c3"), told, options);
        QTRY_COMPARE_WITH_TIMEOUT(told.Count(QStringLiteral("MQTT: connected to")), 1, Patience);
        for (qint64 n = 1; n <= 5; ++n)
            events->Record(n, Record(n));
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.Payloads("lab/c3/record").size(), 5, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(events->Pending(), 0, Patience);

        broker.Stop();
        QTRY_COMPARE_WITH_TIMEOUT(told.Count(QStringLiteral("MQTT: broker lost, reconnecting")), 1, Patience);
        // Made while no broker listens: had any of them waited for one, this would not end. How long the
        // longest took is shown, not judged.
        QElapsedTimer call;
        qint64 longestNs = 0;
        for (qint64 n = 6; n < 6 + whileAway; ++n) {
            call.start();
            events->Record(n, Record(n));
            longestNs = qMax(longestNs, call.nsecsElapsed());
        }
        qInfo("the longest of %d calls while the broker was away: %.1f us", whileAway,
              double(longestNs) / 1000);
        QCOMPARE(events->Pending(), qMin<qsizetype>(bound, whileAway));
        QCoreApplication::processEvents();
        QCOMPARE(
            told.Count(QStringLiteral("MQTT: more than 4 messages wait for the broker, dropping the oldest")),
            bound < whileAway ? 1 : 0);

        QVERIFY2(broker.Start(true), qPrintable(broker.Error()));
        QTRY_COMPARE_WITH_TIMEOUT(told.Count(QStringLiteral("MQTT: connected to")), 2, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(events->Pending(), 0, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.Payloads("lab/c3/record").size(), 5 + afterwards.size(),
                                  Patience);
        QCOMPARE(RecordNumbers(subscriber.Payloads("lab/c3/record")), Range(1, 5) + afterwards);
        QCOMPARE(told.Count(QStringLiteral("MQTT: broker lost")), 1);
    }

    // A broker that is not there yet when the run starts: the events wait, and reach it once it is.
    void brokerLate() {
        REQUIRE_BROKER();
        MosquittoBroker broker;
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        broker.Stop();
        Told told;
        MqttEvents::Options options;
        options.reconnectMax = 2;
        auto events = Events(broker, QStringLiteral("lab/c4"), told, options);
        events->Status(QStringLiteral("Monitoring"));
        QCOMPARE(events->Pending(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!told.lines.isEmpty(), Patience);
        QVERIFY2(told.lines[0].startsWith(
                     QStringLiteral("MQTT: cannot reach 127.0.0.1:%1 (Connection refused), retrying")
                         .arg(broker.Port())),
                 qPrintable(told.lines[0]));

        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        QTRY_COMPARE_WITH_TIMEOUT(told.Count(QStringLiteral("MQTT: connected to")), 1, Patience);
        MqttSubscriber subscriber(broker.Port(), "lab/c4/status");
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.Payloads("lab/c4/status").size(), 1, Patience);
        QCOMPARE(Object(subscriber.Payloads("lab/c4/status")[0]).value(QStringLiteral("status")).toString(),
                 QStringLiteral("Monitoring"));
        QCOMPARE(told.lines.size(), 2);
    }

    // The end of a run: what was published before reaches the broker, then online "false", retained.
    void goodbye() {
        REQUIRE_BROKER();
        MosquittoBroker broker;
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        MqttSubscriber subscriber(broker.Port(), "lab/c5/#");
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.Subscribed(), Patience);
        Told told;
        auto events = Events(broker, QStringLiteral("lab/c5"), told);
        QTRY_COMPARE_WITH_TIMEOUT(told.Count(QStringLiteral("MQTT: connected to")), 1, Patience);
        for (qint64 n = 1; n <= 300; ++n)
            events->Record(n, Record(n));
        events->Status(QStringLiteral("Stopped"));
        events.reset();

        QTRY_COMPARE_WITH_TIMEOUT(subscriber.Payloads("lab/c5/online").size(), 2, Patience);
        const QList<MqttSubscriber::Message> messages = subscriber.Messages();
        QCOMPARE(RecordNumbers(subscriber.Payloads("lab/c5/record")), Range(1, 300));
        QCOMPARE(messages.size(), 1 + 300 + 2);
        QCOMPARE(messages.first().payload, QByteArray("true"));
        QCOMPARE(messages[messages.size() - 2].topic, QByteArray("lab/c5/status"));
        QCOMPARE(messages.last().topic, QByteArray("lab/c5/online"));
        QCOMPARE(messages.last().payload, QByteArray("false"));
    }

    // A broker that takes the connection but answers nothing: the end does not wait for it past its bound,
    // and the broker, once it notices the connection gone, publishes the last will.
    void goodbyeToAFrozenBroker() {
        REQUIRE_BROKER();
        MosquittoBroker broker;
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        Told told;
        auto events = Events(broker, QStringLiteral("lab/c6"), told);
        QTRY_COMPARE_WITH_TIMEOUT(told.Count(QStringLiteral("MQTT: connected to")), 1, Patience);
        broker.Freeze();
        events->Status(QStringLiteral("Stopped"));
        events.reset();
        broker.Resume();
        // The broker may still hold the retained "true" when the subscriber comes: the last word counts.
        MqttSubscriber subscriber(broker.Port(), "lab/c6/online");
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.Last("lab/c6/online"), QByteArray("false"), Patience);
    }

    // A runner killed outright leaves online "false": the last will the broker publishes for it.
    void lastWillAfterKill() {
        const QString helper = qEnvironmentVariable("GLEMO_MQTT_HELPER");
        if (helper.isEmpty())
            QSKIP("GLEMO_MQTT_HELPER names no helper (CTest sets it)");
        REQUIRE_BROKER();
        MosquittoBroker broker;
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        QProcess runner;
        runner.start(helper, {broker.Url(QStringLiteral("lab/c7"))});
        QVERIFY2(runner.waitForStarted(), qPrintable(runner.errorString()));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += runner.readAllStandardOutput()).startsWith("MQTT: connected to"),
                                 Patience);
        MqttSubscriber subscriber(broker.Port(), "lab/c7/online");
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.Payloads("lab/c7/online"), QList<QByteArray>{"true"}, Patience);

        ::kill(pid_t(runner.processId()), SIGKILL);
        QVERIFY(runner.waitForFinished());
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.Payloads("lab/c7/online"), (QList<QByteArray>{"true", "false"}),
                                  Patience);
    }
};

QTEST_GUILESS_MAIN(TestMqttEvents)
#include "tst_mqttevents.moc"
