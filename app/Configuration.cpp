#include "app/Configuration.h"

#include "platform/ProgramState.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"
#include "platform/SettingsFolders.h"
#include "platform/Text8.h"

#include <QByteArray>
#include <QDir>

#include <cerrno>
#include <cstdio>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString FileName = QStringLiteral("Glemo.ini");

// Reading past the last item has no operating-system error, so it carries a number of its own.
constexpr int InputPastEndOfFile = 62;

bool IsBlank(char c) {
    return c == ' ';
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// The first data item: blanks and line breaks before it are skipped; a quoted item runs to the next quote,
// any other to the first comma or line end, without its trailing blanks. False when there is no item.
bool FirstItem(const QByteArray& text, QByteArray& item) {
    qsizetype pos = 0;
    while (pos < text.size() && (IsBlank(text[pos]) || IsLineBreak(text[pos])))
        ++pos;
    if (pos == text.size())
        return false;
    if (text[pos] == '"') {
        const qsizetype close = text.indexOf('"', pos + 1);
        item = text.mid(pos + 1, close < 0 ? -1 : close - pos - 1);
        return true;
    }
    qsizetype end = pos;
    while (end < text.size() && text[end] != ',' && !IsLineBreak(text[end]))
        ++end;
    while (end > pos && IsBlank(text[end - 1]))
        --end;
    item = text.mid(pos, end - pos);
    return true;
}

// The item is on the first lines; a longer file is not read further.
constexpr qsizetype MaxRead = 64 * 1024;

// The message shows no more of a bad item than fits a line.
constexpr qsizetype MaxShown = 80;

QString ShownItem(const QByteArray& item) {
    const QString shown = Text8::ToDisplay(item.left(MaxShown));
    return item.size() > MaxShown ? shown + QChar(0x2026) : shown;
}

} // namespace

void LoadConfiguration(ProgramState& state, const SettingsFolders& folders, Prompter& prompter) {
    const QString path = folders.ReadPath(FileName);
    QByteArray contents;
    QByteArray item;
    FileError failure;
    bool haveItem = ReadRegularFile(path, MaxRead, contents, failure);
    if (haveItem && !FirstItem(contents, item)) {
        failure = {InputPastEndOfFile, QStringLiteral("Input past end of file")};
        haveItem = false;
    }
    if (!haveItem) {
        prompter.Show(QStringLiteral("NO CONFIGURATION FILE"),
                      QStringLiteral("Cannot find configuration file: ") + path + CrLf + CrLf +
                          QStringLiteral("COMMUNICATIONS PORT DEFAULT IS: COM1") + CrLf + CrLf +
                          QStringLiteral("IF THIS IS THE FIRST TIME RUNNING THIS PROGRAM, PLEASE") + CrLf +
                          QStringLiteral("GO TO THE CONFIGURATION MENU AND SELECT YOUR COM PORT, ") + CrLf +
                          QStringLiteral("THEN SELECT THE SAVE DEFAULTS MENU ITEM.") + CrLf + CrLf +
                          QStringLiteral("( Error: ") + QString::number(failure.number) +
                          QStringLiteral("  ") + failure.description + QStringLiteral(" )"),
                      Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
        return;
    }

    for (qint16 port = 1; port <= 4; ++port) {
        if (item == QByteArray("PORT=COM") + QByteArray::number(port)) {
            state.ComPort = port;
            prompter.Show(QStringLiteral("CONFIGURATION LOADED"),
                          QStringLiteral("Configuration loaded from: ") + path + CrLf,
                          Prompter::Icon::Information, Prompter::Buttons::Ok);
            return;
        }
    }
    prompter.Show(
        QStringLiteral("BAD CONFIGURATION FILE"),
        QStringLiteral("Bad entry:") + ShownItem(item) + CrLf + CrLf +
            QStringLiteral("This error occured while loading the configuration file: ") + path + CrLf + CrLf +
            QStringLiteral("To correct this problem, you will have to re-save the configuration") + CrLf +
            QStringLiteral("by going to the 'Configure' menu and 'Select COM Port' then 'Save Defaults'."),
        Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
}

void SaveDefaults(const ProgramState& state, const SettingsFolders& folders, Prompter& prompter) {
    const QString path = folders.WritePath(FileName);
    const QByteArray line = QByteArray("PORT=COM") + QByteArray::number(state.ComPort) + "\r\n";

    FileError failure;
    bool failed = false;
    // The first save of an installed copy makes the user's folder (and ~/.config, when even that is missing).
    errno = 0;
    if (!folders.User.isEmpty() && !QDir().mkpath(folders.User)) {
        failed = true;
        failure = SystemError(errno);
    } else if (std::FILE* file = CreateRegularFile(path, failure)) {
        errno = 0;
        const auto size = static_cast<std::size_t>(line.size());
        if (std::fwrite(line.constData(), 1, size, file) != size || std::fflush(file) != 0) {
            failed = true;
            failure = SystemError(errno);
        }
        // A close that fails (a full disk flushing late) is a failed save as well.
        if (std::fclose(file) != 0 && !failed) {
            failed = true;
            failure = SystemError(errno);
        }
    } else {
        failed = true;
    }

    if (!failed) {
        prompter.Show(QStringLiteral("CONFIGURATION SAVED"),
                      QStringLiteral("Saved configuration defaults to: ") + path + CrLf,
                      Prompter::Icon::Information, Prompter::Buttons::Ok);
        return;
    }
    prompter.Show(QStringLiteral("CONFIGURATION WAS NOT SUCCESSFULLY SAVED"),
                  QStringLiteral("An error occured while saving configuration to: ") + path + CrLf +
                      QStringLiteral("ERROR: ") + QString::number(failure.number) + QStringLiteral("  ") +
                      failure.description,
                  Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
}
