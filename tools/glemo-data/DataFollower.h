#pragma once

#include "cycling/DataRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// Follows a data file as a run writes it: reads only what was appended since the last look, holds a line
// until its line end has come, and starts over when the file shrinks or is replaced (a new run's Start
// empties it). It looks when the system says the file changed and once every poll besides, since a
// change notice can be missed (a network folder, the watch limit reached).
class DataFollower : public QObject {
    Q_OBJECT
public:
    struct Line {
        qint64 number; // from 1, counted since the file last started over
        DataRecord::Record record;
    };

    explicit DataFollower(const QString& path, QObject* parent = nullptr);

    // Reads what the file holds now, then watches it and looks again every `pollMs` milliseconds.
    void Start(int pollMs = 1000);

    // Reads what has been appended since the last look and emits it. False when the file cannot be read
    // now (Error() says why); looking again later goes on where it stopped.
    bool Check();

    QString Path() const { return File; }
    QString Error() const { return Failure; }
    // The unit of TE4a's run time, as the file's first record shows it.
    DataRecord::TimeUnit Unit() const { return FileUnit; }
    // When the file was last written as the newest record was read; invalid before the first record.
    QDateTime LastRecordWritten() const { return LastWritten; }
    // Bytes of a line whose end has not come yet.
    qsizetype Waiting() const { return Partial.size(); }

signals:
    // The file was emptied or replaced: what it gave before is void.
    void StartedOver();
    // Whole lines appended to the file, in order, at most one block's worth at a time.
    void Appended(const QList<DataFollower::Line>& lines);
    // Each poll, after its look: a once-a-second tick for whatever shows the follower.
    void Polled();

private:
    bool Fail(const QString& why);
    void StartOver();
    void Split(const QByteArray& block, QList<Line>& lines);

    QString File;
    QFileSystemWatcher Watcher;
    QTimer Poll;
    QString Failure;
    bool Known = false; // a file has been read: the fields below describe it
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Offset = 0;
    qint64 ModifiedNs = 0;
    QByteArray Tail; // the last bytes read, to see that the file still holds them
    QByteArray Partial;
    qint64 Number = 0;
    bool UnitKnown = false;
    DataRecord::TimeUnit FileUnit = DataRecord::TimeUnit::None;
    QDateTime LastWritten;
};
