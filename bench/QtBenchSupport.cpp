/*
 * Opens the runtime's tree window on the Qt display, waits until it is shown and painted, and
 * copies its look into g_layout, from which a bare Qt window can be built to match. The helpers
 * share g_display, which the main sets before learnLayout() runs and clears once the benchmarks
 * are over. settle() empties both Qt's and the runtime's queues between steps, and QueueDrainer
 * turns the runtime's wake call into a Qt event.
 */
#include "QtBenchSupport.h"

#include "menu/BuildTree.h"
#include "qtdisplay/QtDisplay.h"
#include "runtime/Cp1252.h"
#include "runtime/EventQueue.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>

namespace bench {

// Dereferenced without a null test by shownWidget() and learnLayout(), so it must be set before
// either is called.
qtdisplay::QtDisplay* g_display = nullptr;
std::optional<PeerLayout> g_layout;

namespace {

constexpr int kMenuRows = 18;

// learnLayout() fills the layout's arrays by qurvo::Control number, so a PeerLayout constant that
// drifted from its counterpart would silently pick another control's geometry or text.
static_assert(PeerLayout::Button1 == qurvo::Control::Button1 && PeerLayout::List1 == qurvo::Control::List1
    && PeerLayout::Sheet1 == qurvo::Control::Sheet1 && PeerLayout::Tab1 == qurvo::Control::Tab1
    && PeerLayout::Exact == qurvo::Control::locExact && PeerLayout::Find == qurvo::Control::locFind
    && PeerLayout::List2 == qurvo::Control::List2 && PeerLayout::Button7 == qurvo::Control::Button7
    && PeerLayout::Button4 == qurvo::Control::Button4 && PeerLayout::Button8 == qurvo::Control::Button8
    && PeerLayout::Count == qurvo::Control::Count);

int treeItems(const QTreeWidget* tree)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        ++n;
    return n;
}

QString declText(int control)
{
    // Controls are numbered from 1 but stored from 0: control 1 reads controls[0].
    return QString::fromStdString(rt::toUtf8(qurvo::treeWindowDecl().controls[control - 1].text));
}

}

void settle()
{
    // Deferred deletions are asked for by type because processEvents() alone does not carry them
    // out when no event loop is running. The runtime queue is emptied last, as handling Qt's
    // events can add to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    while (rt::takeEvent()) { }
}

double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }

TreeVariables::TreeVariables()
{
    rt::FREE(QPRC);
    BuildTree(menu);
}

std::unique_ptr<rt::Window> openTree(TreeVariables& v)
{
    // The window is bound to the addresses of v's members, so v must outlive it; learnLayout()
    // declares v first for that reason.
    auto window = rt::Window::open(
        qurvo::kTreeResource, qurvo::kTreeStructure, { &v.QPRC, &v.exact, v.find.ref(), &v.QPRC });
    if (window)
        window->show();
    return window;
}

QWidget* shownWidget(uint64_t window)
{
    QDeadlineTimer deadline(10000);
    for (;;) {
        // Visibility is tested before the deadline, so a window that appears during the last pass
        // still counts.
        QWidget* top = g_display->windowWidget(window);
        if (top && top->isVisible())
            return top;
        if (deadline.hasExpired())
            return nullptr;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

bool painted(QWidget* top)
{
    QCoreApplication::processEvents();
    QPixmap picture = top->grab();
    benchmark::DoNotOptimize(picture.cacheKey());
    return !picture.isNull() && picture.width() > 0;
}

bool bareShownAndPainted(QWidget* top)
{
    QDeadlineTimer deadline(10000);
    while (!top->isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return top->isVisible() && painted(top);
}

bool learnLayout()
{
    using namespace qurvo;
    TreeVariables v;
    auto window = openTree(v);
    if (!window)
        return false;
    QWidget* top = shownWidget(window->id());
    if (!top || !painted(top))
        return false;
    PeerLayout l;
    l.title = QString::fromStdString(rt::toUtf8(treeWindowDecl().title));
    l.size = top->size();
    l.font = top->font();
    l.palette = top->palette();
    for (int c = 1; c <= Control::Count; ++c) {
        QWidget* w = g_display->controlWidget(window->id(), c);
        if (!w)
            return false;
        l.at[c] = w->geometry();
        l.text[c] = declText(c);
    }
    auto* tree = qobject_cast<QTreeWidget*>(g_display->controlWidget(window->id(), Control::List1));
    // A window with missing rows would make the comparison unequal, so both the queue and the
    // drawn items must number eighteen.
    if (!tree || rt::RECORDS(v.QPRC) != kMenuRows || treeItems(tree) != kMenuRows) {
        std::fprintf(stderr, "bench_qt: the tree window does not draw the %d menu rows\n", kMenuRows);
        return false;
    }
    l.treeFont = tree->font();
    l.treeCursor = tree->cursor();
    l.treeIndent = tree->indentation();
    l.pageOffset = g_display->controlWidget(window->id(), Control::Tab1)->mapTo(top, QPoint(0, 0));
    auto* iconButton = qobject_cast<QPushButton*>(g_display->controlWidget(window->id(), Control::Button4));
    if (!iconButton)
        return false;
    l.icon = iconButton->icon();
    l.iconSize = iconButton->iconSize();
    for (long r = 1; r <= rt::RECORDS(v.QPRC); ++r) {
        const QPRCRecord& row = v.QPRC.row(r);
        QColor colour;
        // The lowest byte is red: 0xFF8000 gives red 0, green 128, blue 255. A negative value
        // leaves the colour invalid, meaning none was set.
        if (row.NORMALFG >= 0)
            colour = QColor(row.NORMALFG & 0xFF, (row.NORMALFG >> 8) & 0xFF, (row.NORMALFG >> 16) & 0xFF);
        l.rows.push_back({ QString::fromStdString(row.TEXTO.toUtf8()), row.LEVEL, colour });
    }
    window->close();
    window.reset();
    settle();
    // Reached only when every step succeeded, so a failed attempt never leaves a half-filled
    // layout behind.
    g_layout = std::move(l);
    return true;
}

namespace {

const QEvent::Type kDrain = static_cast<QEvent::Type>(QEvent::registerEventType());

}

QueueDrainer::QueueDrainer(std::function<void()> drain)
    : m_drain(std::move(drain))
{
    // The callback only posts an event, which Qt allows from any thread; m_drain then runs in the
    // thread this object lives in. Each wake posts its own event, so m_drain must cope with a
    // queue that an earlier call already emptied.
    rt::setWake(
        [](void* self) { QCoreApplication::postEvent(static_cast<QueueDrainer*>(self), new QEvent(kDrain)); }, this);
}

QueueDrainer::~QueueDrainer() { rt::clearWake(this); }

bool QueueDrainer::event(QEvent* e)
{
    if (e->type() != kDrain)
        return QObject::event(e);
    m_drain();
    return true;
}

}
