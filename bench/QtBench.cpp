// The runtime's work with Qt beside Qt doing the same on its own, on
// Qt's offscreen platform unless another is named:
//   CrossThreadEvent  a round trip from thread 1, inside Qt's event loop, to a
//                     started thread and back: NOTIFY to the thread, NOTIFY back
//                     to thread 1, received through a socket notifier on
//                     wakeFd() and drained with takeEvent()
//                                  vs  postEvent to a QObject living in a
//                                      QThread, postEvent back to a QObject
//                                      on the GUI thread
//   OpenTreeWindow    the tree window opened through the runtime on the Qt
//                     display with the eighteen menu rows, painted, then closed
//                                  vs  a bare QWidget with the same widgets,
//                                      the same rows, sizes, fonts and images
// OpenTreeWindow also reports, as heap_bytes, how much more of the heap is in
// use once the window is painted than before it was opened.

#include "RatioReporter.h"

#include "Echo.h"

#include "menu/BuildTree.h"
#include "menu/MenuState.h"
#include "menu/Qprc.h"
#include "qtdisplay/QtDisplay.h"
#include "runtime/Cp1252.h"
#include "runtime/EventQueue.h"
#include "runtime/FixedString.h"
#include "runtime/Thread.h"
#include "runtime/Window.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

QtDisplay* g_display = nullptr;

// Lets Qt handle what is pending, deferred deletions included, and drops
// what the display sent back to thread 1's runtime queue (a resize, say):
// no window's code reads it here.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    while (rt::takeEvent()) { }
}

// Bytes of the heap in use (malloc's arena; a window's widgets live there).
double heapInUse()
{
    return static_cast<double>(mallinfo2().uordblks);
}

// ---------------------------------------------------------------- CrossThreadEvent

// Thread 1's side of one round trip: Qt's loop runs until the reply to the
// request just sent has come. A watchdog ends a stalled run instead of
// hanging the suite.
class ReplyWait {
public:
    ReplyWait()
    {
        m_watchdog.setInterval(10000);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            if (m_replies == m_repliesAtLastTick) {
                m_stalled = true;
                m_loop.quit();
            }
            m_repliesAtLastTick = m_replies;
        });
        m_watchdog.start();
    }

    long next() { return ++m_sent; }

    void received(long number)
    {
        if (number != m_sent)
            return;
        ++m_replies;
        m_answered = true;
        m_loop.quit();
    }

    // False when no reply came.
    bool wait()
    {
        if (!m_answered && !m_stalled)
            m_loop.exec();
        bool ok = m_answered;
        m_answered = false;
        return ok;
    }

private:
    QEventLoop m_loop;
    QTimer m_watchdog;
    long m_sent = 0;
    long m_replies = 0;
    long m_repliesAtLastTick = -1;
    bool m_answered = false;
    bool m_stalled = false;
};

void CrossThreadEvent_ours(benchmark::State& state)
{
    settle();
    long worker = rt::START("BENCH:ANSWER", bench::answerNotifications, 25000);
    ReplyWait replies;
    QSocketNotifier notifier(rt::wakeFd(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        while (auto e = rt::takeEvent()) {
            if (e->event == rt::EVENT::Notify)
                replies.received(e->param);
        }
    });
    for (auto _ : state) {
        rt::NOTIFY(1, worker, replies.next());
        if (!replies.wait()) {
            state.SkipWithError("no reply from the started thread");
            break;
        }
    }
    rt::NOTIFY(0, worker, 0);
    if (!rt::waitForThread(worker, 10s))
        state.SkipWithError("the started thread did not end");
}
BENCHMARK(CrossThreadEvent_ours)->Name("CrossThreadEvent/ours")->UseRealTime();

const QEvent::Type kRequest = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kReply = static_cast<QEvent::Type>(QEvent::registerEventType());

class NumberEvent : public QEvent {
public:
    NumberEvent(Type type, long number, QObject* replyTo)
        : QEvent(type)
        , number(number)
        , replyTo(replyTo)
    {
    }
    long number;
    QObject* replyTo;
};

// Lives in the QThread: answers every request to the object that sent it.
class Answerer : public QObject {
protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kRequest)
            return QObject::event(e);
        auto* request = static_cast<NumberEvent*>(e);
        QCoreApplication::postEvent(request->replyTo, new NumberEvent(kReply, request->number, nullptr));
        return true;
    }
};

class ReplyReceiver : public QObject {
public:
    explicit ReplyReceiver(ReplyWait& replies)
        : m_replies(replies)
    {
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kReply)
            return QObject::event(e);
        m_replies.received(static_cast<NumberEvent*>(e)->number);
        return true;
    }

private:
    ReplyWait& m_replies;
};

void CrossThreadEvent_peer(benchmark::State& state)
{
    settle();
    QThread thread;
    Answerer answerer;
    answerer.moveToThread(&thread);
    thread.start();
    ReplyWait replies;
    ReplyReceiver receiver(replies);
    for (auto _ : state) {
        QCoreApplication::postEvent(&answerer, new NumberEvent(kRequest, replies.next(), &receiver));
        if (!replies.wait()) {
            state.SkipWithError("no reply from the QThread");
            break;
        }
    }
    thread.quit();
    if (!thread.wait(QDeadlineTimer(10000)))
        state.SkipWithError("the QThread did not end");
    settle();
}
BENCHMARK(CrossThreadEvent_peer)->Name("CrossThreadEvent/peer")->UseRealTime();

// ---------------------------------------------------------------- OpenTreeWindow

// The variables TreeApp binds to the window, with QPRC built from the menu
// table as the window's set-up builds it (loc:secProc blank: no rights
// filter, so all eighteen rows).
struct TreeVariables {
    QPRCQueue QPRC;
    rt::FixedString<1> secProc;
    rt::FixedString<255> find;
    uint8_t exact = 0;
    int32_t row = 0;
    MenuState menu { QPRC, secProc, find, exact, row };

    TreeVariables()
    {
        rt::FREE(QPRC);
        BuildTree(menu);
    }
};

std::unique_ptr<rt::Window> openTree(TreeVariables& v)
{
    auto window = rt::Window::open(qurvo::kTreeResource, qurvo::kTreeStructure,
        { &v.QPRC, &v.exact, v.find.ref(), &v.QPRC });
    if (window)
        window->show();
    return window;
}

// The top-level widget of `window` once Qt shows it; nullptr after a generous wait.
QWidget* shownWidget(uint64_t window)
{
    QDeadlineTimer deadline(10000);
    for (;;) {
        QWidget* top = g_display->windowWidget(window);
        if (top && top->isVisible())
            return top;
        if (deadline.hasExpired())
            return nullptr;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Lets the shown window be exposed and painted, then renders it once more.
bool painted(QWidget* top)
{
    QCoreApplication::processEvents();
    QPixmap picture = top->grab();
    benchmark::DoNotOptimize(picture.cacheKey());
    return !picture.isNull() && picture.width() > 0;
}

// What the bare Qt window copies from the tree window as the Qt display
// draws it, so that both sides lay out and paint the same thing.
struct PeerLayout {
    QSize size;
    QFont font;
    QFont treeFont;
    QPalette palette;
    QPoint pageOffset;
    std::array<QRect, qurvo::Control::Count + 1> at;
    QIcon icon;
    QSize iconSize;
    QCursor treeCursor;
    int treeIndent = 0;
    struct Row {
        QString text;
        int level;
        QColor colour;
    };
    std::vector<Row> rows;
};

std::optional<PeerLayout> g_layout;

constexpr int kMenuRows = 18;

int treeItems(const QTreeWidget* tree)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        ++n;
    return n;
}

QString declText(int control)
{
    return QString::fromStdString(rt::toUtf8(qurvo::treeWindowDecl().controls[control - 1].text));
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
    l.size = top->size();
    l.font = top->font();
    l.palette = top->palette();
    for (int c = 1; c <= Control::Count; ++c) {
        QWidget* w = g_display->controlWidget(window->id(), c);
        if (!w)
            return false;
        l.at[c] = w->geometry();
    }
    auto* tree = qobject_cast<QTreeWidget*>(g_display->controlWidget(window->id(), Control::List1));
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
        if (row.NORMALFG >= 0)
            colour = QColor(row.NORMALFG & 0xFF, (row.NORMALFG >> 8) & 0xFF, (row.NORMALFG >> 16) & 0xFF);
        l.rows.push_back({ QString::fromStdString(row.TEXTO.toUtf8()), row.LEVEL, colour });
    }
    window->close();
    window.reset();
    settle();
    g_layout = std::move(l);
    return true;
}

void OpenTreeWindow_ours(benchmark::State& state)
{
    TreeVariables v;
    settle();
    double grown = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        auto window = openTree(v);
        QWidget* top = window ? shownWidget(window->id()) : nullptr;
        if (!top || !painted(top)) {
            state.SkipWithError("the tree window was not shown");
            break;
        }
        grown = heapInUse() - before;
        QPointer<QWidget> drawn = top;
        window->close();
        window.reset();
        settle();
        if (drawn) {
            state.SkipWithError("the closed tree window's widget is still alive");
            break;
        }
    }
    state.counters["heap_bytes"] = grown;
}
BENCHMARK(OpenTreeWindow_ours)->Name("OpenTreeWindow/ours")->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same widgets as the Qt display makes for the tree window, built directly.
QWidget* bareTreeWindow(const PeerLayout& l)
{
    using namespace qurvo;
    auto* top = new QWidget;
    top->setWindowTitle(QString::fromStdString(rt::toUtf8(treeWindowDecl().title)));
    top->setFont(l.font);
    top->setPalette(l.palette);
    top->setAutoFillBackground(true);
    top->resize(l.size);

    auto* sheet = new QTabWidget(top);
    sheet->setGeometry(l.at[Control::Sheet1]);
    auto* page = new QWidget;
    sheet->addTab(page, declText(Control::Tab1));
    auto inPage = [&](QWidget* w, int control) { w->setGeometry(l.at[control].translated(-l.pageOffset)); };

    auto* find = new QLineEdit(page);
    find->setMaxLength(255);
    inPage(find, Control::locFind);
    auto* flat = new QComboBox(page);
    flat->setMaxVisibleItems(35);
    for (const auto& row : l.rows)
        flat->addItem(row.text);
    flat->setCurrentIndex(-1); // no choice yet, as the tree window opens
    inPage(flat, Control::List2);
    auto* exact = new QCheckBox(declText(Control::locExact), page);
    exact->setToolTip(QStringLiteral("Buscar Exactamente"));
    inPage(exact, Control::locExact);
    auto* expand = new QPushButton(declText(Control::Button7), page);
    inPage(expand, Control::Button7);
    auto* hide = new QPushButton(page);
    hide->setIcon(l.icon);
    hide->setIconSize(l.iconSize);
    inPage(hide, Control::Button4);
    auto* collapse = new QPushButton(declText(Control::Button8), page);
    inPage(collapse, Control::Button8);

    auto* userDefined = new QPushButton(declText(Control::Button1), top);
    userDefined->setGeometry(l.at[Control::Button1]);

    auto* tree = new QTreeWidget(top);
    tree->setFont(l.treeFont);
    tree->setCursor(l.treeCursor);
    tree->setIndentation(l.treeIndent);
    tree->setHeaderHidden(true);
    tree->setToolTip(QStringLiteral("Nombre del Procedimiento"));
    tree->setGeometry(l.at[Control::List1]);
    // The last item seen at each depth is the parent of the next deeper row.
    std::array<QTreeWidgetItem*, 8> parents {};
    std::vector<QTreeWidgetItem*> items;
    for (const auto& row : l.rows) {
        size_t depth = std::min<size_t>(static_cast<size_t>(std::abs(row.level)), parents.size() - 1);
        QTreeWidgetItem* parent = depth > 1 ? parents[depth - 1] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, row.text);
        if (row.colour.isValid())
            item->setForeground(0, row.colour);
        parents[depth] = item;
        items.push_back(item);
    }
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->setExpanded(l.rows[i].level > 0);
    top->show();
    return top;
}

void OpenTreeWindow_peer(benchmark::State& state)
{
    settle();
    double grown = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        QWidget* top = bareTreeWindow(*g_layout);
        QDeadlineTimer deadline(10000);
        while (!top->isVisible() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!top->isVisible() || !painted(top)) {
            delete top;
            state.SkipWithError("the bare window was not shown");
            break;
        }
        grown = heapInUse() - before;
        top->close();
        delete top;
        settle();
    }
    state.counters["heap_bytes"] = grown;
}
BENCHMARK(OpenTreeWindow_peer)->Name("OpenTreeWindow/peer")->UseRealTime()->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Headless unless a platform is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (rt::THREAD() != 1) {
        std::fprintf(stderr, "bench_qt: the GUI thread is runtime thread %ld, not 1\n", rt::THREAD());
        return 1;
    }
    int rc = 0;
    {
        QtDisplay display;
        g_display = &display;
        rt::setDisplay(&display);
        qurvo::registerTreeWindowResource();
        if (learnLayout()) {
            bench::RatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
        } else {
            std::fprintf(stderr, "bench_qt: the tree window could not be opened on the Qt display\n");
            rc = 1;
        }
        g_layout.reset();
        qurvo::unregisterTreeWindowResource();
        rt::setDisplay(nullptr);
        g_display = nullptr;
    }
    settle();
    benchmark::Shutdown();
    return rc;
}
