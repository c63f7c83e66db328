#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

// The colour a push button shows on its face: of the button as drawn, the colour most pixels have inside a
// 4-pixel margin, clear of the border; a caption covers fewer of them than the face does.
inline QColor FacePixel(QPushButton* button) {
    const QImage image = button->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int mostCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > mostCount || (it.value() == mostCount && it.key() < most)) {
            most = it.key();
            mostCount = it.value();
        }
    return QColor::fromRgba(most);
}

// The face the same button has without any colour of its own: a plain push button of the same size, style,
// caption and state, drawn the same way.
inline QColor OrdinaryFacePixel(QPushButton* button) {
    QPushButton plain(button->text());
    plain.setStyle(button->style());
    plain.setFont(button->font());
    plain.setCheckable(button->isCheckable());
    plain.setChecked(button->isChecked());
    plain.setEnabled(button->isEnabled());
    plain.setAutoDefault(button->autoDefault());
    plain.resize(button->size());
    return FacePixel(&plain);
}
