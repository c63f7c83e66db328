#pragma once

#include <QFrame>
#include <QSvgRenderer>

// Makes the program's pictures available; they live in a static library, which keeps them only when named.
void InitPictures();

// A picture drawn from its SVG at the control's size, stretched to it and sharp at any screen scale.
class SvgPicture : public QFrame {
    Q_OBJECT
public:
    // resource: a path in the program's resources, such as ":/pictures/logo.svg".
    SvgPicture(const QString& resource, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer Renderer;
};
