// libqurvo_paint_probe.so: loaded with LD_PRELOAD into a Qt Widgets program
// (qurvo-host, or its bare peer) by the WholeProgram benchmark. When the
// first QTreeWidget of the program has been painted, it writes to the file
// that QURVO_PROBE_OUT names
//     paint_ns=<CLOCK_MONOTONIC when the paint was done> check_ns=<time spent checking passwords>
// and ends the program's event loop (QCoreApplication::exit, which, unlike
// quit(), closes no window first, so that a frame that asks before closing
// cannot hold it up); the benchmark times the rest up to the process's exit.
//
// The password check (libsodium's crypto_pwhash_str_verify) is wrapped here
// and its time added up, so that the benchmark can tell the program's own
// start-up from the deliberately slow hash.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTreeWidget>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>

namespace {

std::atomic<int64_t> g_checkNs { 0 };

int64_t monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void report()
{
    const char* path = std::getenv("QURVO_PROBE_OUT");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "we")) {
        std::fprintf(f, "paint_ns=%lld check_ns=%lld\n", static_cast<long long>(monotonicNs()),
            static_cast<long long>(g_checkNs.load()));
        std::fclose(f);
    }
}

class Probe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A tree's rows are painted on its viewport, a child of the tree.
        if (!m_seen && event->type() == QEvent::Paint && watched->parent()
            && qobject_cast<QTreeWidget*>(watched->parent())) {
            m_seen = true;
            // Queued: runs once the paint (and its flush) has finished.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    report();
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_seen = false;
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

extern "C" __attribute__((visibility("default"))) int crypto_pwhash_str_verify(
    const char* hash, const char* password, unsigned long long length)
{
    using Verify = int (*)(const char*, const char*, unsigned long long);
    static auto real = reinterpret_cast<Verify>(dlsym(RTLD_NEXT, "crypto_pwhash_str_verify"));
    if (!real)
        return -1;
    const int64_t t0 = monotonicNs();
    int rc = real(hash, password, length);
    g_checkNs += monotonicNs() - t0;
    return rc;
}
