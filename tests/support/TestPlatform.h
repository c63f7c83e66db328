#pragma once

#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/HelpViewer.h"
#include "platform/Platform.h"
#include "platform/Prompter.h"

#include <QList>
#include <QObject>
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

// Records every message box. A box shown with Show is answered at once from `answers` (the first button's
// answer when none is queued). A box asked with Ask is answered as the user would, later: at the next turn of
// the event loop from `answers`, or, with holdOpen set, only when the test calls Respond, so a test can let
// receptions, time-outs and ticks happen while it is up.
class ScriptedPrompter : public Prompter {
public:
    struct Box {
        QString title;
        QString text;
        Icon icon;
        Buttons buttons;
    };
    Answer Show(const QString& title, const QString& text, Icon icon, Buttons buttons) override;
    void Ask(const QString& title, const QString& text, Icon icon, Buttons buttons,
             Answered answered) override;

    // Test side: answers the oldest box asked and still open as the user would; false when none is open.
    bool Respond(Prompter::Answer answer);
    // Test side: the title of each box asked and still open, oldest first.
    QStringList OpenTitles() const;

    QList<Box> boxes;
    QQueue<Prompter::Answer> answers;
    bool holdOpen = false;

private:
    struct Open {
        int index;
        Answered answered;
    };
    Prompter::Answer Next(Buttons buttons);
    void AnswerQueued();

    QList<Open> open;
    // Queued answers are delivered through it; gone with the prompter, so none comes after.
    QObject context;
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

// Records what F1 asked of the help viewers; the test says whether the desktop has a viewer for the compiled
// help file and whether the help window can show the collection.
class RecordingHelpViewer : public HelpViewer {
public:
    bool HasDesktopViewer() override {
        ++desktopAsked;
        return desktopViewer;
    }
    bool OpenInDesktopViewer(const QString& path) override {
        opened.append(path);
        return desktopOpens;
    }
    bool ShowTopic(const QString& collection, const QString& topic) override {
        collections.append(collection);
        topics.append(topic);
        return showsTopics;
    }
    int desktopAsked = 0;
    QStringList opened;      // files handed to the desktop's viewer
    QStringList collections; // the collection of each topic shown
    QStringList topics;      // topics asked of the help window
    bool desktopViewer = false;
    bool desktopOpens = true;
    bool showsTopics = true;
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
