// libqurvo_paint_probe.so: loaded with LD_PRELOAD into a Qt Widgets program
// (qurvo-host, or its bare peer) by the WholeProgram benchmark, it plays the
// person at the desk and says when each thing was seen:
//   1. the login window (the dialog named "login") painted: the password of
//      QURVO_PROBE_PASSWORD written into its field "password" and its
//      default button ("Entrar") clicked; with no password, the window is
//      left (rejected) instead, which ends the program;
//   2. the first tree (a QTreeWidget's rows) painted: the frame's action of
//      Ctrl+Q (the main window's action with that shortcut) triggered.
// Each moment is taken once the paint (and its flush) is over, from a
// queued call. Just before Ctrl+Q it writes to the file that QURVO_PROBE_OUT
// names, in CLOCK_MONOTONIC nanoseconds,
//     login_ns=<login painted> enter_ns=<Entrar clicked> tree_ns=<tree painted> quit_ns=<Ctrl+Q>
// and the benchmark times the rest up to the process's end. Both programs
// get the same probe, so that the same input reaches both the same way.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int64_t monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Moments {
    int64_t login = 0;
    int64_t enter = 0;
    int64_t tree = 0;
    int64_t quit = 0;
};

void report(const Moments& m)
{
    const char* path = std::getenv("QURVO_PROBE_OUT");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "we")) {
        std::fprintf(f, "login_ns=%lld enter_ns=%lld tree_ns=%lld quit_ns=%lld\n", static_cast<long long>(m.login),
            static_cast<long long>(m.enter), static_cast<long long>(m.tree), static_cast<long long>(m.quit));
        std::fclose(f);
    }
}

QWidget* loginOf(QObject* watched)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return nullptr;
    QWidget* top = widget->window();
    return qobject_cast<QDialog*>(top) && top->objectName() == "login" ? top : nullptr;
}

void enter(QWidget* login, Moments& m)
{
    const QByteArray password = qgetenv("QURVO_PROBE_PASSWORD");
    if (password.isEmpty()) {
        static_cast<QDialog*>(login)->reject();
        return;
    }
    auto* field = login->findChild<QLineEdit*>("password");
    QPushButton* button = nullptr;
    for (auto* b : login->findChildren<QPushButton*>()) {
        if (b->isDefault())
            button = b;
    }
    if (!field || !button)
        return;
    field->setText(QString::fromUtf8(password));
    m.enter = monotonicNs();
    button->click();
}

void quit(Moments& m)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(top))
            continue;
        for (QAction* action : top->findChildren<QAction*>()) {
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q)) {
                m.quit = monotonicNs();
                report(m);
                action->trigger();
                return;
            }
        }
    }
}

class Probe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (!m_loginSeen) {
            if (QWidget* login = loginOf(watched)) {
                m_loginSeen = true;
                QMetaObject::invokeMethod(
                    this,
                    [this, login = QPointer<QWidget>(login)] {
                        m_moments.login = monotonicNs();
                        if (login)
                            enter(login, m_moments);
                    },
                    Qt::QueuedConnection);
            }
        }
        // A tree's rows are painted on its viewport, a child of the tree.
        if (!m_treeSeen && watched->parent() && qobject_cast<QTreeWidget*>(watched->parent())) {
            m_treeSeen = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_moments.tree = monotonicNs();
                    quit(m_moments);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_loginSeen = false;
    bool m_treeSeen = false;
    Moments m_moments;
};

void install()
{
    if (!std::getenv("QURVO_PROBE_OUT"))
        return;
    auto* app = QCoreApplication::instance();
    app->installEventFilter(new Probe(app));
}

}

Q_COREAPP_STARTUP_FUNCTION(install)
