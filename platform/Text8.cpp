#include "platform/Text8.h"

#include <QList>

namespace {

// Characters of the bytes 0x80..0x9F; the codes the page leaves undefined keep their own value.
constexpr char16_t HighControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ByteOf(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return char(code);
    for (int i = 0; i < 32; ++i) {
        if (HighControlRange[i] == code)
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

QString Text8::ToDisplay(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const uchar code = uchar(byte);
        *out++ = (code >= 0x80 && code < 0xA0) ? QChar(HighControlRange[code - 0x80]) : QChar(char16_t(code));
    }
    return text;
}

QByteArray Text8::FromDisplay(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    // Code points, not UTF-16 units: a character beyond the first plane gives one "?", not two.
    for (const uint code : text.toUcs4())
        bytes += ByteOf(code);
    return bytes;
}
