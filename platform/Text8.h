#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit text of the chiller and of our files, shown in widgets through the Windows-1252 code page. The
// table is our own so that every byte survives the round trip whatever the platform's codecs offer.
namespace Text8 {

// Byte n becomes one character: 0x80..0x9F their Windows-1252 characters (the undefined 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D become U+0081 .. as the same code), every other byte the character of the same code.
QString ToDisplay(const QByteArray& bytes);

// The inverse of ToDisplay; a character that has no byte in the code page becomes "?".
QByteArray FromDisplay(const QString& text);

} // namespace Text8
