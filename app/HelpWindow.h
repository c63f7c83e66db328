#pragma once

#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>

class QHelpEngine;
class QLineEdit;
class QTabWidget;
class QToolButton;

// Shows the pages of the help collection, answering their qthelp: addresses from the collection.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    HelpBrowser(QHelpEngine& engine, QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QHelpEngine& Engine;
};

// The program's own help window: the manual's contents, index and full-text search beside the page, with
// back, forward, home and a search box. It works on a copy of the collection in a temporary folder, so the
// installed manual is only read and nothing (search index, history) is kept from one run to the next.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(const QString& collection, QWidget* parent = nullptr);
    ~HelpWindow() override;

    // False when the collection is missing or broken; the window is then of no use.
    bool Ok() const { return ok; }
    // Shows the topic (page#anchor) and brings the window to the front; false when the page is missing.
    bool ShowTopic(const QString& topic);
    // Runs a full-text search and shows its results (at once, or when the search index is ready).
    void Search(const QString& words);

    QHelpEngine& Engine() { return *engine; }
    HelpBrowser& Browser() { return *browser; }

signals:
    // The results of a search are shown.
    void SearchFinished(int hits);

private:
    void BringToFront();
    void RunSearch();

    QTemporaryDir folder;
    QHelpEngine* engine = nullptr;
    HelpBrowser* browser = nullptr;
    QTabWidget* tabs = nullptr;
    QWidget* searchTab = nullptr;
    QLineEdit* searchBox = nullptr;
    QString pendingSearch;
    bool indexing = false;
    bool ok = false;
};
