/*
 * Opens the tree window on the Qt display for each test, with a menu queue and two variables bound
 * to it, and closes it afterwards. Tests change the queue or the window and call redisplay(), then
 * look at the widgets that top(), widget() and tree() find by the window's id. Input comes back in
 * two ways: nextInput() takes raw events past the window, while windowTakes() lets the window's
 * own loop handle them and so store what was typed. The window and Qt share one thread here, so
 * Qt's loop has to be run before a change shows or an event arrives. The remaining functions type
 * text, save pictures and count pixels.
 */
#include "TreeWindowFixture.h"

#include "menu/MenuTable.h"
#include "runtime/EventQueue.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

// The values hold red in the lowest byte: 0x00000080 is dark red, 0x0000FFFF yellow and 0x00FF00FF
// magenta. LEVEL is matched with its sign, so a collapsed root (-1) takes the default branch and
// gets no text colour of its own.
void colourRow(QPRCRecord& row)
{
    row.NORMALBG = -1;
    row.SELECTEDBG = 0x0000FFFF;
    switch (row.LEVEL) {
    case 1: row.NORMALFG = row.SELECTEDFG = 0x000000FF; break;
    case 2: row.NORMALFG = row.SELECTEDFG = 0x00FF00FF; break;
    case 3: row.NORMALFG = row.SELECTEDFG = 0x00000080; break;
    default: row.NORMALFG = -1; row.SELECTEDFG = 0x00000000;
    }
}

void fillMenu(QPRCQueue& q)
{
    // Emptying the queue leaves its buffer alone, so the buffer is cleared too; otherwise fields
    // not set below would carry old values into the new rows.
    rt::FREE(q);
    rt::CLEAR(q.buffer());
    q.MODULO = "SisDocum";
    int n = 0;
    for (const auto& entry : MenuTable) {
        ++n;
        q.TEXTO = entry.texto;
        q.LEVEL = entry.level;
        std::string upper(entry.procedure);
        // toupper is undefined for negative values, which a plain char above 127 can have, hence
        // the cast to unsigned char.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        q.PROCEDIMIENTO = upper;
        q.PROCESO = "Qurvo";
        // Room for three digits and the terminator: row 7 gives "007" and row 18 gives "018".
        char orden[4];
        std::snprintf(orden, sizeof orden, "%03d", n);
        q.ORDEN = orden;
        // Has to follow the assignment of LEVEL, which picks the colours, and come before the row
        // is added.
        colourRow(q.buffer());
        rt::ADD(q);
    }
}

// The queue and variables get their values before the window opens, because it is bound to them.
// The widgets exist once Qt has processed what show() started, so top() is checked after that. The
// final drain lets a test begin without events left from opening. A failed assertion here makes
// the test framework skip the test's body.
void TreeWindowTest::SetUp()
{
    fillMenu(qprc);
    exact = 0;
    find = std::string_view {};
    window = rt::Window::open(qurvo::kTreeResource, qurvo::kTreeStructure, { &qprc, &exact, find.ref(), &qprc });
    ASSERT_NE(window, nullptr) << "the tree window's declaration is registered";
    id = window->id();
    window->show();
    QApplication::processEvents();
    ASSERT_NE(top(), nullptr);
    drainInput();
}

void TreeWindowTest::TearDown()
{
    // The window goes first, then Qt handles the closing, and the drain removes events that the
    // next test would otherwise receive.
    window.reset();
    QApplication::processEvents();
    drainInput();
}

// The sign of LEVEL says open or closed and its size gives the depth: a row at depth 2 becomes 2
// when listed and -2 when not. Taking the absolute value first lets a test call this repeatedly.
// Colours are not set again, and the screen changes at the next redisplay().
void TreeWindowTest::setOpen(std::initializer_list<long> openRows)
{
    for (long r = 1; r <= rt::RECORDS(qprc); ++r) {
        rt::GET(qprc, r);
        long depth = std::labs(qprc.LEVEL);
        bool open = std::find(openRows.begin(), openRows.end(), r) != openRows.end();
        qprc.LEVEL = static_cast<int32_t>(open ? depth : -depth);
        rt::PUT(qprc);
    }
}

void TreeWindowTest::redisplay()
{
    window->display();
    QApplication::processEvents();
}

QWidget* TreeWindowTest::top() const { return testDisplay().windowWidget(id); }
QWidget* TreeWindowTest::widget(int control) const { return testDisplay().controlWidget(id, control); }
QTreeWidget* TreeWindowTest::tree() const { return qobject_cast<QTreeWidget*>(widget(qurvo::Control::List1)); }

// A horizontal dialog unit is a quarter of the font's average character width. With a width of 6
// pixels, 3 units are 4.5 and round to 5.
int TreeWindowTest::px(int x) const
{
    QFontMetrics m(top()->font());
    return static_cast<int>(std::lround(x * m.averageCharWidth() / 4.0));
}

// A vertical unit is an eighth of the font's height: at 13 pixels, 46 units are 74.75 and round to
// 75.
int TreeWindowTest::py(int y) const
{
    QFontMetrics m(top()->font());
    return static_cast<int>(std::lround(y * m.height() / 8.0));
}

// Position and size are rounded separately, so the right edge can differ by a pixel from px(x +
// w).
QRect TreeWindowTest::pixels(int x, int y, int w, int h) const { return QRect(px(x), py(y), px(w), py(h)); }

// indexBelow steps over rows inside closed branches, so the walk meets just the rows the tree has
// expanded. Rows scrolled out of view still count.
std::vector<long> TreeWindowTest::visibleRows() const
{
    std::vector<long> rows;
    QTreeWidget* t = tree();
    for (QModelIndex at = t->model()->index(0, 0); at.isValid(); at = t->indexBelow(at))
        rows.push_back(at.data(Qt::UserRole).toLongLong());
    return rows;
}

// Takes the event from the queue without the window's loop, so the bound variables are not updated
// by it. Use windowTakes() when a test reads them.
std::optional<rt::Event> TreeWindowTest::nextInput()
{
    // Qt's loop keeps running meanwhile: some input (a mnemonic's animated
    // click) completes on a timer.
    std::optional<rt::Event> e;
    (void)QTest::qWaitFor([&] { return (e = rt::takeEvent()).has_value(); }, 10000);
    return e;
}

std::optional<rt::Event> TreeWindowTest::nextInputOf(int event, int control)
{
    // The ten-second wait starts anew for each event, and skipped events are lost.
    while (auto e = nextInput()) {
        if (e->event == event && (control == 0 || e->control == control))
            return e;
    }
    return std::nullopt;
}

std::optional<rt::Event> TreeWindowTest::windowTakes(int event, int control)
{
    for (;;) {
        // Qt's loop runs until the display has delivered something.
        if (!QTest::qWaitFor([] { return rt::pendingEvents() > 0; }, 10000))
            return std::nullopt;
        // Called once something is pending, since waiting inside the window's loop would keep Qt,
        // on this same thread, from delivering.
        if (!window->nextEvent())
            return std::nullopt;
        const rt::Event& e = window->event();
        if (e.event == event && (control == 0 || e.control == control))
            return e;
    }
}

int TreeWindowTest::windowTakesAll()
{
    int taken = 0;
    for (;;) {
        // Twice: what one pass delivers may be posted for the next.
        QApplication::processEvents();
        QApplication::processEvents();
        if (rt::pendingEvents() == 0 || !window->nextEvent())
            return taken;
        ++taken;
    }
}

// The characters travel as the events' text with an unknown key code, so letters such as "ó" need
// no keyboard layout. The events go directly to the target, whether or not it has the focus.
void typeText(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}

bool TreeWindowTest::noMoreInput()
{
    QApplication::processEvents();
    return rt::pendingEvents() == 0;
}

void TreeWindowTest::drainInput()
{
    QApplication::processEvents();
    // These events bypass the window, so nothing they carry reaches the model or the variables.
    while (rt::takeEvent()) { }
}

void TreeWindowTest::save(const QImage& image, const char* name) const
{
    // QURVO_PICTURES names the folder; without it the pictures go to "pictures" under the current
    // directory. The result of saving is not checked, so a picture that cannot be written does not
    // fail a test.
    const char* dir = std::getenv("QURVO_PICTURES");
    QString folder = dir ? QString::fromLocal8Bit(dir) : QDir::currentPath() + QStringLiteral("/pictures");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

int countExact(const QImage& image, const QRect& area, QRgb colour)
{
    int n = 0;
    // Clipping keeps the pixel reads inside the image; an area wholly outside gives an empty
    // rectangle and a count of 0. The comparison below masks out alpha.
    QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// Meant for text, whose smoothed edges blend with the background. With tolerance 40, magenta (255,
// 0, 255) also accepts (215, 40, 215), but a pixel off by 41 on one channel is not counted.
int countNear(const QImage& image, const QRect& area, QColor colour, int tolerance)
{
    int n = 0;
    QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    return n;
}
