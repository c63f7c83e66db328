#include "platform/FixedFont.h"

#include <QStringList>

QFont FixedFont(qreal pointSize) {
    QFont font(QStringLiteral("Courier New"));
    // Fontconfig has no Courier New on most Linux systems; Liberation Mono has its metrics, so texts keep
    // their columns and widths.
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(pointSize);
    return font;
}
