/*
 * Grabs the visible windows first, then sizes one canvas to hold them in a row and paints each
 * under its title. With no window to show, a picture is still written, saying so.
 */
#include "Pictures.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace host {

namespace {

constexpr int kGap = 16;
constexpr int kCaption = 22;

QString fileSafe(const QString& name)
{
    QString s;
    // Path separators and spaces become dashes, so "a/b c" gives "a-b-c" and the file stays in the
    // folder.
    for (QChar c : name)
        s += (c.isLetterOrNumber() || c == '-' || c == '_') ? c : QChar('-');
    return s;
}

}

Pictures::Pictures(QString folder)
    : m_folder(std::move(folder))
{
}

QString Pictures::save(const QString& name, const QList<QWidget*>& windows)
{
    if (!enabled())
        return {};
    QList<QPixmap> grabs;
    QStringList captions;
    for (QWidget* w : windows) {
        if (!w || !w->isVisible())
            continue;
        grabs.push_back(w->grab());
        captions.push_back(w->windowTitle());
    }
    // Windows of 400x200 and 300x500 need a width of 16 + 416 + 316 = 748 and a height of 500 + 22
    // + 32 = 554.
    int width = kGap;
    int height = 0;
    for (const QPixmap& p : grabs) {
        width += p.width() + kGap;
        height = std::max(height, p.height());
    }
    width = std::max(width, 320);
    height += kCaption + 2 * kGap;

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter painter(&image);
    painter.setPen(Qt::black);
    int x = kGap;
    for (qsizetype i = 0; i < grabs.size(); ++i) {
        const QRect caption(x, kGap, grabs[i].width(), kCaption);
        painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(painter.font()).elidedText(captions[i], Qt::ElideRight, caption.width()));
        painter.drawPixmap(x, kGap + kCaption, grabs[i]);
        // The outline runs one pixel outside the grab, covering none of it.
        painter.drawRect(QRect(x - 1, kGap + kCaption - 1, grabs[i].width() + 1, grabs[i].height() + 1));
        x += grabs[i].width() + kGap;
    }
    if (grabs.isEmpty())
        painter.drawText(image.rect(), Qt::AlignCenter, "(no window is open)");
    painter.end();

    QDir().mkpath(m_folder);
    const QString file = QDir(m_folder).filePath(
        QString("%1-%2.png").arg(m_next, 2, 10, QChar('0')).arg(fileSafe(name)));
    // The number advances only after a successful save, so a failed picture leaves no gap.
    if (!image.save(file, "PNG"))
        return {};
    ++m_next;
    m_saved.push_back(file);
    return file;
}

}
