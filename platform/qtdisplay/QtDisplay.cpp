#include "QtDisplay.h"

#include "DialogUnits.h"
#include "DisplayStyle.h"
#include "ImageConvert.h"
#include "Question.h"
#include "StatusText.h"
#include "WindowView.h"

#include "runtime/Resources.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>

namespace qtdisplay {

class QtDisplay::Impl {
public:
    std::map<uint64_t, QPointer<qtdisplay::WindowView>> views;
    std::vector<uint64_t> order;
    QPointer<QWidget> frame;
    QtDisplay::Placement placement;

    // A small window opens over its owner, each one opened while others are
    // open a step lower and to the right, so that none hides another.
    void cascade(qtdisplay::WindowView& window)
    {
        QWidget* owner = window.parentWidget();
        QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect room = screen->availableGeometry();
        const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : room;
        int open = 0;
        for (const auto& [id, other] : views) {
            if (other && other != &window && other->declaredDialog() && other->isVisible())
                ++open;
        }
        const int step = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + 4;
        QPoint at = over.center() - QPoint(window.width() / 2, window.height() / 2) + QPoint(step, step) * open;
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - window.width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - window.height())));
        window.move(at);
    }

    qtdisplay::WindowView* view(uint64_t window) const
    {
        auto it = views.find(window);
        return it == views.end() ? nullptr : it->second.data();
    }

    // Calls from other threads, waiting for the GUI thread. They pass
    // through this mailbox under a mutex of our own rather than inside Qt's
    // queued events, so that the hand-over (a snapshot copied on the window's
    // thread, read and destroyed on the GUI thread) keeps an order that
    // ThreadSanitizer sees; Qt, not built with it, is only asked to wake the
    // GUI thread. Calls run in the order they were made.
    std::mutex pendingMutex;
    std::deque<std::function<void()>> pending;
    // When the last call waiting there shows a window, its snapshot: a
    // newer one of the same window takes its place instead of queueing
    // behind it. A snapshot is the window's whole state, so that the GUI
    // thread, which would apply both before it paints, draws the same with
    // the newer alone; a window's set-up that changes it a dozen times is
    // applied once. Cleared once that call is taken out to run.
    struct Received {
        rt::WindowSnapshot snapshot;
        int count = 1;
    };
    uint64_t lastShown = 0;
    std::shared_ptr<Received> lastSnapshot;
};

QtDisplay::QtDisplay(QObject* parent)
    : QObject(parent)
    , m_impl(std::make_unique<Impl>())
{
}

QtDisplay::~QtDisplay()
{
    for (auto& [id, view] : m_impl->views)
        delete view.data();
}

void QtDisplay::onGuiThread(std::function<void()> call)
{
    {
        std::lock_guard lock(m_impl->pendingMutex);
        m_impl->pending.push_back(std::move(call));
        m_impl->lastShown = 0;
        m_impl->lastSnapshot.reset();
    }
    QMetaObject::invokeMethod(this, "runPending", Qt::QueuedConnection);
}

void QtDisplay::runPending()
{
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(m_impl->pendingMutex);
            if (m_impl->pending.empty())
                return;
            call = std::move(m_impl->pending.front());
            m_impl->pending.pop_front();
            if (m_impl->pending.empty()) {
                m_impl->lastShown = 0;
                m_impl->lastSnapshot.reset();
            }
        }
        call();
    }
}

void QtDisplay::show(const rt::WindowSnapshot& snapshot)
{
    if (QThread::currentThread() != thread()) {
        {
            std::lock_guard lock(m_impl->pendingMutex);
            if (m_impl->lastSnapshot && m_impl->lastShown == snapshot.window) {
                m_impl->lastSnapshot->snapshot = snapshot;
                ++m_impl->lastSnapshot->count;
                return;
            }
            auto kept = std::make_shared<Impl::Received>(Impl::Received { snapshot });
            m_impl->pending.push_back([this, kept] { apply(kept->snapshot, kept->count); });
            m_impl->lastShown = snapshot.window;
            m_impl->lastSnapshot = std::move(kept);
        }
        QMetaObject::invokeMethod(this, "runPending", Qt::QueuedConnection);
        return;
    }
    apply(snapshot, 1);
}

void QtDisplay::apply(const rt::WindowSnapshot& snapshot, int received)
{
    auto& view = m_impl->views[snapshot.window];
    bool opened = view.isNull();
    if (opened) {
        view = new qtdisplay::WindowView(snapshot.window);
        if (snapshot.dialog) {
            // Owned, so that the window manager keeps it above its owner.
            QWidget* owner = m_impl->view(snapshot.owner);
            view->setParent(owner ? owner : m_impl->frame.data(), Qt::Dialog);
        } else if (m_impl->frame) {
            // A window of its own (the tree) is kept above the frame too, so
            // that a click on the frame does not bury it (Qt tells the window
            // manager so for small windows only), and it is minimised and
            // maximised as any window is.
            view->setParent(m_impl->frame.data(),
                Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                    | Qt::WindowCloseButtonHint);
        }
        view->setPlacement([this, structure = QString::fromStdString(snapshot.structure), dialog = snapshot.dialog](
                               qtdisplay::WindowView& window) {
            if (m_impl->placement && m_impl->placement(window, structure, dialog))
                return;
            if (dialog)
                m_impl->cascade(window);
        });
        connect(&view->status(), &qtdisplay::StatusText::changed, this,
            [this, id = snapshot.window](const QString& text) { emit statusText(id, text); });
        m_impl->order.push_back(snapshot.window);
    }
    view->apply(snapshot);
    for (int i = 0; i < received; ++i) {
        if (opened && i == 0)
            emit windowShown(snapshot.window, QString::fromStdString(snapshot.structure));
        else
            emit windowChanged(snapshot.window);
    }
}

void QtDisplay::close(uint64_t window)
{
    if (QThread::currentThread() != thread()) {
        onGuiThread([this, window] { close(window); });
        return;
    }
    auto it = m_impl->views.find(window);
    if (it == m_impl->views.end())
        return;
    QPointer<qtdisplay::WindowView> view = it->second;
    m_impl->views.erase(it);
    std::erase(m_impl->order, window);
    // A small window still open over this one is not taken with it.
    for (auto& [id, other] : m_impl->views) {
        if (other && view && other->parentWidget() == view.data()) {
            const bool shown = other->isVisible();
            other->setParent(m_impl->frame.data(), Qt::Dialog);
            other->setVisible(shown);
        }
    }
    if (view) {
        view->closeFromRuntime();
        view->deleteLater();
    }
    emit windowClosed(window);
}

int QtDisplay::ask(const rt::MessageRequest& request)
{
    auto run = [this, &request] {
        return qtdisplay::runQuestion(request, [this](QMessageBox* box) { emit questionShown(box); });
    };
    if (QThread::currentThread() == thread())
        return run();
    // The asker waits on a promise of its own (not on Qt's blocking
    // connection, whose semaphore ThreadSanitizer cannot see either). A
    // question dropped unanswered, the display going away, answers 0.
    auto promise = std::make_shared<std::promise<int>>();
    std::future<int> answer = promise->get_future();
    onGuiThread([run, promise] { promise->set_value(run()); });
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return 0;
    }
}

void QtDisplay::prepare()
{
    qtdisplay::DisplayStyle::forApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage scratch(160, 24, QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(screen ? screen->devicePixelRatio() : 1.0);
    QPainter painter(&scratch);
    std::vector<QFont> drawn;
    auto draw = [&](const QFont& font) {
        if (std::find(drawn.begin(), drawn.end(), font) != drawn.end())
            return;
        drawn.push_back(font);
        painter.setFont(font);
        painter.drawText(0, 16, QStringLiteral("AaBbCcDdEeMmNnOoSsTt 0123456789 áéíóúñ&"));
    };
    auto image = [](std::string_view name, bool cursor) {
        const rt::ImageDecl* found = name.empty() ? nullptr : rt::findImage(name);
        if (found && cursor)
            qtdisplay::imageCursor(*found);
        else if (found)
            qtdisplay::crispIcon(*found);
    };
    for (const auto& registered : rt::registeredWindows()) {
        const rt::WindowDecl& window = *registered.window;
        const QFont windowFont = qtdisplay::resolveFont(window.font, QApplication::font());
        draw(windowFont);
        for (const auto& control : window.controls) {
            if (!control.font.face.empty())
                draw(qtdisplay::resolveFont(control.font, windowFont));
            image(control.icon, false);
            image(control.cursor, true);
        }
    }
}

void QtDisplay::setFrame(QWidget* frame) { m_impl->frame = frame; }

void QtDisplay::setPlacement(Placement placement) { m_impl->placement = std::move(placement); }

bool QtDisplay::bringForward(long thread)
{
    for (uint64_t window : m_impl->order) {
        qtdisplay::WindowView* view = m_impl->view(window);
        if (!view || view->thread() != thread || view->isHidden() || view->declaredDialog())
            continue;
        if (view->isMinimized())
            view->setWindowState((view->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        view->show();
        view->raise();
        view->activateWindow();
        return true;
    }
    return false;
}

QWidget* QtDisplay::windowWidget(uint64_t window) const { return m_impl->view(window); }

long QtDisplay::windowThread(uint64_t window) const
{
    const auto* view = m_impl->view(window);
    return view ? view->thread() : 0;
}

QWidget* QtDisplay::controlWidget(uint64_t window, int control) const
{
    const auto* view = m_impl->view(window);
    return view ? view->control(control) : nullptr;
}

std::vector<uint64_t> QtDisplay::windows() const { return m_impl->order; }

}
