#pragma once

#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/HelpViewer.h"
#include "platform/Platform.h"
#include "platform/Prompter.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// A clock the test sets and advances.
class ManualClock : public Clock {
public:
    QDateTime Now() const override { return now; }
    void Advance(int seconds) { now = now.addSecs(seconds); }
    QDateTime now{QDate(2026, 1, 5), QTime(10, 15, 32)};
};

// Records every message box and answers with queued answers (the first button's answer when none is queued).
class ScriptedPrompter : public Prompter {
public:
    struct Box {
        QString title;
        QString text;
        Icon icon;
        Buttons buttons;
    };
    Answer Show(const QString& title, const QString& text, Icon icon, Buttons buttons) override;

    QList<Box> boxes;
    QQueue<Answer> answers;
    // Runs while a box is up, before it is answered: what happens meanwhile under a real modal box (a
    // reception, a time-out, the clock moving on). Given the box's index in `boxes`.
    std::function<void(int)> whileShown;
};

// Answers file dialogs from queues; records the titles and filters asked for.
class QueuedFileDialogs : public FileDialogs {
public:
    QString OpenFileName(const QString& title, const QString& filter,
                         const QString& fileName = QString()) override;
    QString SaveFileName(const QString& title, const QString& filter,
                         const QString& fileName = QString()) override;

    QQueue<QString> openAnswers;
    QQueue<QString> saveAnswers;
    QStringList asked;    // "open|title|filter" or "save|title|filter"
    QStringList proposed; // the file name each dialog proposed, "" for none
};

class RecordingHelpViewer : public HelpViewer {
public:
    bool Open(const QString& path) override {
        opened.append(path);
        return succeed;
    }
    QStringList opened;
    bool succeed = true;
};

// A complete platform for one test: fakes for every seam and a temporary program folder.
struct TestPlatform {
    TestPlatform();
    ManualClock clock;
    ScriptedPrompter prompter;
    QueuedFileDialogs fileDialogs;
    RecordingHelpViewer helpViewer;
    QTemporaryDir folder;
    Platform platform;
};
