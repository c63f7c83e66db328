// Draws the program's SVG icon as the PNG sizes of the desktop's icon theme:
//     glemo-icon-png ICON.svg OUT-FOLDER NAME SIZE...   writes OUT-FOLDER/SIZExSIZE/NAME.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Renders one SVG into a transparent square PNG for each size argument given after the SVG path,
// output folder and file name. Fewer than four arguments, or a size that is not an integer from 1
// to 1024, exits with 2. An unreadable SVG, or a folder or file that cannot be written, exits with
// 1 and keeps the PNGs already written.
int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "Usage: glemo-icon-png ICON.svg OUT-FOLDER NAME SIZE...\n");
        return 2;
    }
    QSvgRenderer svg(args[1]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "glemo-icon-png: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    for (qsizetype i = 4; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "glemo-icon-png: bad size %s\n", qPrintable(args[i]));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        // Size 48 with folder out and name app gives out/48x48/app.png, since both %2 take the
        // size.
        const QString folder = QStringLiteral("%1/%2x%2").arg(args[2]).arg(size);
        const QString path = folder + QStringLiteral("/") + args[3] + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !image.save(path)) {
            std::fprintf(stderr, "glemo-icon-png: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
