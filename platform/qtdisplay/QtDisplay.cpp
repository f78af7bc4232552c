#include "QtDisplay.h"

#include "Question.h"
#include "StatusText.h"
#include "WindowView.h"

#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <map>

class QtDisplay::Impl {
public:
    std::map<uint64_t, QPointer<qtdisplay::WindowView>> views;
    std::vector<uint64_t> order;
    QPointer<QWidget> frame;

    QWidget* view(uint64_t window) const
    {
        auto it = views.find(window);
        return it == views.end() ? nullptr : it->second.data();
    }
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

void QtDisplay::show(const rt::WindowSnapshot& snapshot)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, snapshot] { show(snapshot); }, Qt::QueuedConnection);
        return;
    }
    auto& view = m_impl->views[snapshot.window];
    bool opened = view.isNull();
    if (opened) {
        view = new qtdisplay::WindowView(snapshot.window);
        if (snapshot.dialog) {
            // Owned, so that the window manager keeps it above its owner.
            QWidget* owner = m_impl->view(snapshot.owner);
            view->setParent(owner ? owner : m_impl->frame.data(), Qt::Dialog);
        }
        connect(&view->status(), &qtdisplay::StatusText::changed, this,
            [this, id = snapshot.window](const QString& text) { emit statusText(id, text); });
        m_impl->order.push_back(snapshot.window);
    }
    view->apply(snapshot);
    if (opened)
        emit windowShown(snapshot.window, QString::fromStdString(snapshot.structure));
    else
        emit windowChanged(snapshot.window);
}

void QtDisplay::close(uint64_t window)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, window] { close(window); }, Qt::QueuedConnection);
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
    int answer = 0;
    QMetaObject::invokeMethod(this, [&] { answer = run(); }, Qt::BlockingQueuedConnection);
    return answer;
}

void QtDisplay::setFrame(QWidget* frame)
{
    m_impl->frame = frame;
}

QWidget* QtDisplay::windowWidget(uint64_t window) const
{
    auto it = m_impl->views.find(window);
    return it == m_impl->views.end() ? nullptr : it->second.data();
}

QWidget* QtDisplay::controlWidget(uint64_t window, int control) const
{
    auto it = m_impl->views.find(window);
    if (it == m_impl->views.end() || !it->second)
        return nullptr;
    return it->second->control(control);
}

std::vector<uint64_t> QtDisplay::windows() const
{
    return m_impl->order;
}
