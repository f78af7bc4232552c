#include "ImageConvert.h"

#include <QPixmap>

namespace qtdisplay {

QImage toImage(const rt::ImageDecl& image)
{
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width; ++x) {
            std::size_t at = static_cast<std::size_t>(y) * image.width + x;
            line[x] = at < image.argb.size() ? image.argb[at] : 0;
        }
    }
    return out;
}

QIcon crispIcon(const rt::ImageDecl& image)
{
    QImage base = toImage(image);
    QIcon icon;
    for (int ratio = 1; ratio <= 4; ++ratio) {
        QPixmap pixmap = QPixmap::fromImage(
            base.scaled(base.width() * ratio, base.height() * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        pixmap.setDevicePixelRatio(ratio);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QCursor imageCursor(const rt::ImageDecl& image)
{
    return QCursor(QPixmap::fromImage(toImage(image)), image.hotX, image.hotY);
}

}
