#pragma once

// What the tabs of the administration window share: a line that says what
// the last call answered (the security module's own text when it refused),
// and the calls themselves, each made off the GUI thread (BackgroundCall.h)
// and counted, so that the tab says it is busy while one runs. Every change
// is the logged-in person's (dolki::Actor::person()): the module checks
// what that person may do, and the tab only shows its answer.

#include "BackgroundCall.h"

#include "runtime/Result.h"

#include <QStringList>
#include <QWidget>

#include <string_view>
#include <vector>

class QLabel;
class QTreeWidget;

namespace host {

// The security module's UTF-8 texts, as Qt holds them.
inline QString utf8Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class AdminTab : public QWidget {
    Q_OBJECT
public:
    explicit AdminTab(QWidget* parent = nullptr);

    // Reads again what the tab shows.
    virtual void refresh() = 0;
    // Whether a call of the tab's is still running.
    bool busy() const { return m_calls > 0; }
    // What the tab last said, as shown.
    QString message() const;

signals:
    // A call of the tab's has been answered (and shown).
    void answered();

protected:
    // `work` off the GUI thread, then `done` with its result on it.
    template <class Work, class Done>
    void call(Work work, Done done)
    {
        ++m_calls;
        setBusy(true);
        inBackground(this, std::move(work), [this, done = std::move(done)](auto result) mutable {
            done(std::move(result));
            if (--m_calls == 0)
                setBusy(false);
            emit answered();
        });
    }
    // In the system's language; an error in red.
    void say(const QString& text);
    void sayError(const rt::Error& error);
    QLabel* messageLabel() const { return m_message; }
    // A list of rows with these headings (in the system's language).
    static QTreeWidget* makeList(const QStringList& headings, const char* name);
    static void fill(QTreeWidget* list, const std::vector<QStringList>& rows);

private:
    void setBusy(bool on);

    QLabel* m_message = nullptr;
    int m_calls = 0;
};

}
