/*
 * Draws an SVG resource inside the frame's border, stretched over the contents rectangle at every
 * paint.
 */
#include "platform/SvgPicture.h"

#include <QPainter>

void InitPictures() {
    Q_INIT_RESOURCE(glemo);
}

SvgPicture::SvgPicture(const QString& resource, QWidget* parent) : QFrame(parent) {
    InitPictures();
    Renderer.load(resource);
}

void SvgPicture::paintEvent(QPaintEvent* event) {
    // The frame paints its border first; the picture then fills only the area inside it.
    QFrame::paintEvent(event);
    QPainter painter(this);
    Renderer.render(&painter, QRectF(contentsRect()));
}
