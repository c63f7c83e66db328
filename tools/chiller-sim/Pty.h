#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The simulator's end of a pseudo-terminal. The slave side is made raw once and kept open by us for the whole
// life of the pty, so the program under test may close and reopen its port without either side seeing a
// hang-up; only Close() hangs the line up, as pulling the adapter does.
class Pty : public QObject {
    Q_OBJECT
public:
    explicit Pty(QObject* parent = nullptr);
    ~Pty() override;

    bool Open(QString* error);
    void Close();
    bool IsOpen() const { return master >= 0; }
    // The device the program opens, e.g. /dev/pts/7.
    QString SlavePath() const { return slavePath; }
    // Bytes taken by the line: all, fewer (the pty is full), or -1 when the line is closed or failed.
    qint64 Write(const QByteArray& bytes);

signals:
    void BytesReceived(const QByteArray& bytes);

private:
    void OnReadable();

    int master = -1;
    int slave = -1;
    QString slavePath;
    QSocketNotifier* notifier = nullptr;
};
