#pragma once

// A call to the store made off the GUI thread, its answer handed back on it.
//
// The store's calls take their time (a password's hash on purpose, a server
// at the other end of a network), and the GUI thread goes on answering
// meanwhile. `work` runs on a thread of its own; `done` then runs on the
// GUI thread with its result, while `owner` lives. The thread is joined
// before `done` runs, which orders what `work` wrote before what `done`
// reads; an owner destroyed first waits for the call and drops its answer.
//
//     inBackground(this, [] { return dolki::listGroups(); },
//         [this](rt::Result<std::vector<dolki::GroupInfo>> groups) { show(groups); });

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace host {

class BackgroundCall : public QObject {
    Q_OBJECT
public:
    // Starts `work` at once; finished() follows on this object's thread.
    BackgroundCall(std::function<void()> work, QObject* owner);
    ~BackgroundCall() override;

signals:
    void finished();

private:
    Q_INVOKABLE void workDone();

    std::thread m_thread;
};

template <class Work, class Done>
void inBackground(QObject* owner, Work work, Done done)
{
    using Answer = std::invoke_result_t<Work&>;
    auto answer = std::make_shared<std::optional<Answer>>();
    auto* call = new BackgroundCall([answer, work = std::move(work)]() mutable { answer->emplace(work()); }, owner);
    QObject::connect(call, &BackgroundCall::finished, owner, [call, answer, done = std::move(done)]() mutable {
        call->deleteLater();
        done(std::move(**answer));
    });
}

}
