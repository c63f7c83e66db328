#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <mutex>

struct mosquitto;

// A real mosquitto broker for a test, on 127.0.0.1 and a port that was free, with its own configuration in a
// temporary folder. Killed at the end.
class MosquittoBroker {
public:
    MosquittoBroker() = default;
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // The broker program (GLEMO_MOSQUITTO, else on the path or in the system's sbin folders); empty when it
    // is not installed.
    static QString Program();

    // Starts it and waits until it listens; again on the same port after Stop. `persistent`: it keeps its
    // clients' sessions and retained messages across a stop and a start. False with Error() on failure.
    bool Start(bool persistent = false);
    // Ends it: SIGTERM, so a persistent broker saves its state; waits for the process to end.
    void Stop();
    // Freezes it (SIGSTOP): its connections stay open but it answers nothing. Resume undoes it.
    void Freeze();
    void Resume();

    int Port() const { return port; }
    QString Url(const QString& prefix) const;
    QString Error() const { return error; }
    // What it logged, for a failing test's report.
    QByteArray Log() const;

private:
    QTemporaryDir folder;
    QProcess process;
    int port = 0;
    int starts = 0; // its log, appended to, says "running" once a start
    QString error;
};

// A subscriber on the broker, through the client library, with its own thread. It subscribes again on every
// connection, and reconnects after a second when the broker goes.
class MqttSubscriber {
public:
    struct Message {
        QByteArray topic;
        QByteArray payload;
        bool retain = false;
    };

    // `clientId` empty: a clean session; else a lasting one under that name (QoS 1 messages that come while
    // it is away wait in the broker).
    MqttSubscriber(int port, const QByteArray& filter, const QByteArray& clientId = QByteArray());
    ~MqttSubscriber();
    MqttSubscriber(const MqttSubscriber&) = delete;
    MqttSubscriber& operator=(const MqttSubscriber&) = delete;

    // Whether the broker has confirmed the subscription on the current connection.
    bool Subscribed() const;
    QList<Message> Messages() const;
    // The payloads received on `topic`, in order.
    QList<QByteArray> Payloads(const QByteArray& topic) const;
    // The last payload received on `topic`; empty before any.
    QByteArray Last(const QByteArray& topic) const;

private:
    static void OnConnect(mosquitto* client, void* self, int rc);
    static void OnDisconnect(mosquitto* client, void* self, int rc);
    static void OnSubscribe(mosquitto* client, void* self, int mid, int count, const int* granted);
    static void OnMessage(mosquitto* client, void* self, const struct mosquitto_message* message);

    QByteArray filter;
    mosquitto* client = nullptr;
    mutable std::mutex mutex;
    bool subscribed = false;
    QList<Message> messages;
};
