#pragma once

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QtTest>

// The ways a text box's whole text can be replaced: the user's keys, code, and assistive technology (how a
// screen reader or an automation tool types) through the box's accessible interface.
inline QStringList TextEntryWays() {
    return {QStringLiteral("keys"), QStringLiteral("setText"), QStringLiteral("accessible value"),
            QStringLiteral("accessible delete and insert"), QStringLiteral("accessible replace")};
}

// Replaces the text of `box` with `text` the given way; false when that way is not available.
inline bool EnterText(QLineEdit* box, const QString& way, const QString& text) {
    if (way == QLatin1String("keys")) {
        box->selectAll();
        QTest::keyClicks(box, text);
        return true;
    }
    if (way == QLatin1String("setText")) {
        box->setText(text);
        return true;
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    if (!accessible)
        return false;
    if (way == QLatin1String("accessible value")) {
        accessible->setText(QAccessible::Value, text);
        return true;
    }
    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    if (!editable)
        return false;
    const int length = int(box->text().size());
    if (way == QLatin1String("accessible delete and insert")) {
        editable->deleteText(0, length);
        editable->insertText(0, text);
        return true;
    }
    if (way == QLatin1String("accessible replace")) {
        editable->replaceText(0, length, text);
        return true;
    }
    return false;
}
