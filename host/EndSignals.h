#pragma once

// SIGTERM, SIGINT and SIGHUP end the session in order (windows closed,
// threads waited for, the launcher's Kill called) instead of killing the
// process under its threads. The handler only writes a byte to a pipe; Qt's
// loop reads it and emits requested().

#include <QObject>

class QSocketNotifier;

namespace host {

class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

signals:
    void requested(int signal);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

}
