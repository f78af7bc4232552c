// MESSAGE on the Qt display: a real message box with the caption, text,
// standard icon and buttons asked for, answered with the runtime's button
// number; from the GUI thread and from another thread, which waits.

#include "TreeWindowFixture.h"

#include "runtime/Message.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace rt::literals;

namespace {

// Copies of what the box showed, taken while it is open, so a test can check them after the
// question has returned without touching the box.
struct Seen {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers every question shown with `press`, recording what it looked like.
class Answerer {
public:
    explicit Answerer(QMessageBox::StandardButton press)
    {
        // The slot captures this and the connection has no receiver object to end it, so the
        // destructor must disconnect; otherwise a later question would write into an Answerer that
        // is gone.
        m_connection = QObject::connect(
            &testDisplay(), &qtdisplay::QtDisplay::questionShown, [this, press](QMessageBox* box) {
                seen.caption = box->windowTitle();
                seen.text = box->text();
                seen.icon = box->icon();
                seen.buttons = box->standardButtons();
                // defaultButton() is null when the box has none marked, which is recorded as
                // NoButton.
                seen.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton())
                                                          : QMessageBox::NoButton;
                ++count;
                // The press waits for a later turn of the event loop, so this slot returns before
                // the box closes. With the box as the timer's context, the press is dropped if the
                // box is destroyed first.
                QTimer::singleShot(0, box, [box, press] {
                    // button() gives null for a button the box lacks, NoButton included; rejecting
                    // then closes the box, so the question does not stay open.
                    if (QAbstractButton* b = box->button(press))
                        b->click();
                    else
                        box->reject();
                });
            });
    }
    ~Answerer() { QObject::disconnect(m_connection); }

    Seen seen;
    std::atomic<int> count { 0 };

private:
    QMetaObject::Connection m_connection;
};

TEST(QtQuestion, BoxShowsWhatWasAskedAndAnswersWithTheRuntimeNumber)
{
    struct Case {
        int icon;
        QMessageBox::Icon shown;
        int buttons;
        QMessageBox::StandardButtons standard;
        QMessageBox::StandardButton press;
        int answer;
    };
    const Case cases[] = {
        { rt::ICON::Hand, QMessageBox::Critical, rt::BUTTON::Ok, QMessageBox::Ok, QMessageBox::Ok, rt::BUTTON::Ok },
        { rt::ICON::Question, QMessageBox::Question, rt::BUTTON::Yes + rt::BUTTON::No,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No, rt::BUTTON::No },
        { rt::ICON::Exclamation, QMessageBox::Warning, rt::BUTTON::Retry + rt::BUTTON::Cancel,
            QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, rt::BUTTON::Retry },
        { rt::ICON::Asterisk, QMessageBox::Information, rt::BUTTON::Abort + rt::BUTTON::Retry + rt::BUTTON::Ignore,
            QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Ignore, rt::BUTTON::Ignore },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        // One for each case: count starts at 0 again, and the previous case's connection has
        // ended, so its button is not pressed here.
        Answerer answerer(c.press);
        // The bar in the text separates lines: the box is expected to show a line break in its
        // place.
        int answer = rt::MESSAGE("¿Seguir buscando?|Segunda línea"_cp, "Búsqueda"_cp, c.icon, c.buttons);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(answerer.count, 1);
        EXPECT_EQ(answerer.seen.caption, QStringLiteral("Búsqueda"));
        EXPECT_EQ(answerer.seen.text, QStringLiteral("¿Seguir buscando?\nSegunda línea"));
        EXPECT_EQ(answerer.seen.icon, c.shown);
        EXPECT_EQ(answerer.seen.buttons, c.standard);
    }
}

TEST(QtQuestion, DefaultButtonIsMarkedAndClosingAnswersCancel)
{
    Answerer answerer(QMessageBox::NoButton); // closes the box without a button
    rt::MessageRequest request;
    request.text = "Text";
    request.caption = "Caption";
    request.buttons = rt::BUTTON::Yes + rt::BUTTON::No + rt::BUTTON::Cancel;
    // The default is No while closing must answer Cancel, so an answer taken from the default
    // button would fail the test.
    request.defaultButton = rt::BUTTON::No;
    EXPECT_EQ(testDisplay().ask(request), rt::BUTTON::Cancel);
    EXPECT_EQ(answerer.seen.defaultButton, QMessageBox::No);
}

TEST(QtQuestion, AnotherThreadWaitsForTheAnswer)
{
    Answerer answerer(QMessageBox::Yes);
    // -1 stands for no answer yet; the wait below ends once the worker stores another value.
    std::atomic<int> answer { -1 };
    std::thread asker([&] {
        rt::MessageRequest request;
        request.text = "From a worker";
        request.caption = "Worker";
        request.icon = rt::ICON::Question;
        request.buttons = rt::BUTTON::Yes + rt::BUTTON::No;
        answer = testDisplay().ask(request);
    });
    // The GUI thread keeps running its loop; the box comes up there.
    bool answered = QTest::qWaitFor([&] { return answer != -1; }, 30000);
    // Joined before the assertion, which returns from the test when it fails: destroying a thread
    // still joinable would end the whole program.
    asker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answer, rt::BUTTON::Yes);
    EXPECT_EQ(answerer.seen.caption, QStringLiteral("Worker"));
}

}
