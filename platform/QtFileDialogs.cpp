/*
 * Shows Qt file dialogs for both choices through Choose. Choose converts the filter with QtFilter
 * and parents the dialog on the active modal or active window. It remembers the folder of each
 * chosen file, so the next dialog of either kind opens there.
 */
#include "platform/QtFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

QString QtFileDialogs::QtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Reads the parts two at a time, and an odd last part is kept as a bare description.
    // Semicolons become blanks, so "Data|*.DAT;*.BAK" gives "Data (*.DAT *.BAK)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        QString patterns = pattern;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (pattern.isEmpty() || description.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
            entries.append(description);
        else
            entries.append(description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}

QString QtFileDialogs::OpenFileName(const QString& title, const QString& filter, const QString& fileName) {
    return Choose(title, filter, fileName, false);
}

QString QtFileDialogs::SaveFileName(const QString& title, const QString& filter, const QString& fileName) {
    return Choose(title, filter, fileName, true);
}

QString QtFileDialogs::Choose(const QString& title, const QString& filter, const QString& fileName,
                              bool save) {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();

    QFileDialog dialog(parent, title, folder, QtFilter(filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A new name may be typed in both forms; whether it exists is the caller's question.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    // A cancelled dialog returns an empty name and leaves the remembered folder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString path = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    folder = QFileInfo(path).absolutePath();
    return path;
}
