#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Where in the user's manual F1 lands: a page of the manual, with an anchor where the page covers more than
// one window. Shared by the program, which opens the topic, and by the check of the manual, which makes sure
// every topic exists.
namespace HelpTopics {

// The manual as built beside the program: the compiled help file that a desktop viewer opens, and the help
// collection with its documentation that the program's own help window shows.
extern const QString CompiledFile;
extern const QString CollectionFile;
extern const QString DocumentationFile;
// The documentation's namespace and folder, which make up the address of each page in the collection.
extern const QString Namespace;
extern const QString VirtualFolder;
// The address of a topic in the help collection.
QUrl Url(const QString& topic);

// The manual's first page, for a window that has no chapter of its own.
extern const QString Home;
// The troubleshooting chapter, which has one entry for each title of a message box.
extern const QString Troubleshooting;

// The topic of the window with this object name (frmVirtualPanel, ...); empty for a window the manual does
// not cover.
QString ForWindow(const QString& windowName);
// The object names of every window that has a topic.
QStringList Windows();

// The troubleshooting entry of a message box with this title.
QString ForMessage(const QString& title);
// The anchor of a title: lower case, each run of other characters than letters and digits one '-'.
QString Anchor(const QString& title);

} // namespace HelpTopics
