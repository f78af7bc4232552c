#include "ImageConvert.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <string>
#include <vector>

namespace qtdisplay {

namespace {

// Images turned into icons and cursors at once: a few per window.
constexpr std::size_t kKeptImages = 32;

// What was made from each image lately, so that every window showing an
// image shows the same icon or cursor: Qt caches an icon's pixmaps under
// the icon's own key, and a new icon for each window would fill that cache.
template <class Made>
class KeptImages {
public:
    template <class Make>
    Made get(const rt::ImageDecl& image, Make make)
    {
        auto same = std::find_if(m_kept.begin(), m_kept.end(), [&](const Entry& e) { return e.shows(image); });
        if (same != m_kept.end())
            return same->made;
        if (m_kept.size() == kKeptImages)
            m_kept.erase(m_kept.begin());
        m_kept.push_back({ std::string(image.name), image.width, image.height, image.hotX, image.hotY,
            std::vector<uint32_t>(image.argb.begin(), image.argb.end()), make(image) });
        return m_kept.back().made;
    }
    void clear() { m_kept.clear(); }

private:
    struct Entry {
        std::string name;
        int width;
        int height;
        int hotX;
        int hotY;
        std::vector<uint32_t> argb;
        Made made;

        bool shows(const rt::ImageDecl& image) const
        {
            return name == image.name && width == image.width && height == image.height && hotX == image.hotX
                && hotY == image.hotY && std::equal(argb.begin(), argb.end(), image.argb.begin(), image.argb.end());
        }
    };
    std::vector<Entry> m_kept;
};

KeptImages<QIcon>& keptIcons()
{
    static KeptImages<QIcon> kept;
    return kept;
}

KeptImages<QCursor>& keptCursors()
{
    static KeptImages<QCursor> kept;
    return kept;
}

void forgetImages()
{
    keptIcons().clear();
    keptCursors().clear();
}

// Icons and cursors hold pixmaps, which go before the application does.
void forgetImagesWithTheApplication()
{
    static QPointer<QCoreApplication> registered;
    if (registered == QCoreApplication::instance())
        return;
    registered = QCoreApplication::instance();
    qAddPostRoutine(forgetImages);
}

QIcon makeCrispIcon(const rt::ImageDecl& image)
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

QCursor makeCursor(const rt::ImageDecl& image)
{
    return QCursor(QPixmap::fromImage(toImage(image)), image.hotX, image.hotY);
}

}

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
    forgetImagesWithTheApplication();
    return keptIcons().get(image, makeCrispIcon);
}

QCursor imageCursor(const rt::ImageDecl& image)
{
    forgetImagesWithTheApplication();
    return keptCursors().get(image, makeCursor);
}

}
