/*
 * Chooses where the frame and the tree window open and stores their places per user. Both placing
 * methods first ask remembered(), which accepts a stored place only if it parses and fits the
 * screen's free area; otherwise they compute one and pass it through inside(). save() writes the
 * same entries that remembered() reads, as four numbers in text. Stored places are client areas
 * and go back through setGeometry(), while computed ones are frame corners given to move(), hence
 * the title bar height in those sums.
 */
#include "WindowPlaces.h"

#include "classlib/INIClass.h"
#include "runtime/Cp1252.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace host {

namespace {

// The frame's own first size, when the screen has room for it.
constexpr QSize kFrameSize(640, 420);

// Can still be null when there is no screen at all, so callers check.
QScreen* screenOf(const QWidget& w) { return w.screen() ? w.screen() : QGuiApplication::primaryScreen(); }

int titleBar(const QWidget& w) { return w.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &w); }

// `place` moved so that the window, its title bar included, lies inside `room`.
QPoint inside(QPoint at, QSize size, int title, const QRect& room)
{
    // right() is the last pixel inside, hence the + 1: in a room 1920 wide from 0, a window 640
    // wide gets at most x = 1280. The inner max keeps the upper bound from falling below the
    // lower, which std::clamp requires; a window too wide starts at the left edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height() - title)));
    return at;
}

}

QString placeText(const Place& place)
{
    return QString("%1 %2 %3 %4").arg(place.at.x()).arg(place.at.y()).arg(place.size.width()).arg(place.size.height());
}

// Extra blanks are tolerated and positions may be negative, as on a screen left of the primary
// one. "10 20 0 300" is refused for its zero width.
std::optional<Place> placeFromText(const QString& text)
{
    const QStringList parts = text.simplified().split(' ');
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return Place { QPoint(v[0], v[1]), QSize(v[2], v[3]) };
}

// Only a reference to the settings is kept, so they must outlive this object.
WindowPlaces::WindowPlaces(INIClass& ini, QString user)
    : m_ini(ini)
    , m_user(std::move(user))
{
}

Place WindowPlaces::placeOf(const QWidget& window) { return { window.geometry().topLeft(), window.size() }; }

std::optional<Place> WindowPlaces::remembered(const char* entry, const QScreen* screen) const
{
    if (m_user.isEmpty() || !m_ini.isInitialised() || !screen)
        return std::nullopt;
    // save() must build the section name in exactly this way, or stored places would not be found.
    const std::string section = rt::fromUtf8(("places " + m_user).toStdString());
    const auto place = placeFromText(QString::fromStdString(rt::toUtf8(m_ini.TryFetch(section, entry))));
    // A place kept on a larger screen, or another, is not used.
    if (!place || !screen->availableGeometry().contains(QRect(place->at, place->size)))
        return std::nullopt;
    return place;
}

void WindowPlaces::placeFrame(QMainWindow& frame) const
{
    QScreen* screen = screenOf(frame);
    if (!screen)
        return;
    if (const auto place = remembered("frame", screen)) {
        frame.setGeometry(QRect(place->at, place->size));
        return;
    }
    const QRect room = screen->availableGeometry();
    const int title = titleBar(frame);
    // With a room of 600x400, a title of 30 and a minimum hint of 620x300, this gives 600x370 and
    // then 620x370; the second bound below brings it back to 600x370.
    const QSize size = kFrameSize.boundedTo(room.size() - QSize(0, title)).expandedTo(frame.minimumSizeHint());
    frame.resize(size.boundedTo(room.size() - QSize(0, title)));
    const int margin = std::min(room.width(), room.height()) / 40;
    frame.move(inside(room.topLeft() + QPoint(margin, margin), frame.size(), title, room));
}

void WindowPlaces::placeTree(QWidget& tree, const QMainWindow& frame) const
{
    QScreen* screen = screenOf(frame);
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const int title = titleBar(tree);
    if (const auto place = remembered("tree", screen)) {
        tree.setGeometry(QRect(place->at, place->size.expandedTo(tree.minimumSize())));
        return;
    }
    const QRect beside = frame.frameGeometry();
    // Apart from the frame and the screen's edges: the window's code gives
    // the size back in its dialog units, a pixel or two off.
    const int gap = std::max(4, title / 4);
    QPoint at;
    // Two gaps are counted, one between the windows and one before the screen's edge. With the
    // frame's right at 666, a gap of 7 and a tree 300 wide, 980 must fit, and the tree starts at x
    // = 674.
    if (beside.right() + 2 * gap + tree.width() <= room.right()) {
        at = QPoint(beside.right() + 1 + gap, beside.top());
    } else if (beside.left() - 2 * gap - tree.width() >= room.left()) {
        at = QPoint(beside.left() - gap - tree.width(), beside.top());
    } else {
        // Over the frame's right part, below its menu and tool bars.
        const QWidget* centre = frame.centralWidget();
        const int below = centre ? centre->mapToGlobal(QPoint(0, 0)).y() : frame.geometry().top();
        at = QPoint(room.right() + 1 - gap - tree.width(), below);
        // The height left under the bars: with the room's bottom at 1079, below at 100, a title of
        // 30 and a gap of 7, this is 943. The tree is only ever shrunk to it, and not under its
        // minimum height.
        const int tall = room.bottom() + 1 - below - title - gap;
        if (tree.height() > tall)
            tree.resize(tree.width(), std::max(tall, tree.minimumHeight()));
    }
    tree.move(inside(at, tree.size(), title, room));
}

// Also false without a user or with uninitialised settings. A null frame or an absent tree leaves
// its stored entry untouched.
bool WindowPlaces::save(const QWidget* frame, const std::optional<Place>& tree)
{
    if (m_user.isEmpty() || !m_ini.isInitialised())
        return false;
    const std::string section = rt::fromUtf8(("places " + m_user).toStdString());
    bool ok = true;
    auto put = [&](const char* entry, const Place& place) {
        const std::string value = placeText(place).toStdString();
        // Unchanged values are not written. Update() stands before "&& ok" so that the tree is
        // still stored after the frame's write failed.
        if (m_ini.TryFetch(section, entry) != value)
            ok = m_ini.Update(section, entry, value) && ok;
    };
    if (frame)
        put("frame", placeOf(*frame));
    if (tree)
        put("tree", *tree);
    return ok;
}

}
