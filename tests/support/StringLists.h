#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

// A list of texts written as C strings, for expected values: L({"a", "b"}).
inline QStringList L(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts)
        list << QString::fromLatin1(text);
    return list;
}
