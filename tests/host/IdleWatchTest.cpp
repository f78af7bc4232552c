// The idle watch, on real widgets: what the person does with keys and the
// mouse in any window counts as input, what the program does by itself
// (showing, painting, resizing, an event it sends) does not; and with no
// input the watch says idle once, and then watches no more.

#include "host/IdleWatch.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <functional>

namespace {

using namespace std::chrono_literals;

// A frame and a small window over it, as the program has them.
struct Windows {
    Windows()
    {
        frame.resize(300, 200);
        auto* layout = new QVBoxLayout(dialog);
        field = new QLineEdit;
        button = new QPushButton("Cerrar");
        layout->addWidget(field);
        layout->addWidget(button);
        frame.show();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame, rttest::kPatienceMs));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog, rttest::kPatienceMs));
    }
    QMainWindow frame;
    QDialog* dialog = new QDialog(&frame);
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
};

TEST(IdleWatch, TheKeysAndTheMouseOfAnyWindowCountAndNothingElseDoes)
{
    Windows w;
    host::IdleWatch watch;
    watch.start(1h);
    struct Case {
        const char* what;
        bool input;
        std::function<void()> act;
    };
    const Case cases[] = {
        { "a key typed in the small window's field", true, [&] { QTest::keyClick(w.field, Qt::Key_A); } },
        { "a shortcut's keys on the frame", true,
            [&] { QTest::keyClick(&w.frame, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier); } },
        { "a click on a button", true, [&] { QTest::mouseClick(w.button, Qt::LeftButton); } },
        { "a double click on the frame", true, [&] { QTest::mouseDClick(&w.frame, Qt::LeftButton); } },
        { "the pointer moved over the frame", true, [&] { QTest::mouseMove(&w.frame, QPoint(40, 30)); } },
        { "a window shown and painted", false,
            [&] {
                auto* other = new QDialog(&w.frame);
                other->setAttribute(Qt::WA_DeleteOnClose);
                other->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(other, rttest::kPatienceMs));
                other->repaint();
                other->close();
            } },
        { "the frame resized", false, [&] { w.frame.resize(320, 220); } },
        { "a key the program sends itself", false,
            [&] {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
                QApplication::sendEvent(w.field, &key);
            } },
    };
    for (const Case& c : cases) {
        const long before = watch.inputs();
        c.act();
        QApplication::processEvents();
        if (c.input)
            EXPECT_GT(watch.inputs(), before) << c.what;
        else
            EXPECT_EQ(watch.inputs(), before) << c.what;
    }
    // Stopped, it counts nothing.
    watch.stop();
    const long stopped = watch.inputs();
    QTest::keyClick(w.field, Qt::Key_C);
    EXPECT_EQ(watch.inputs(), stopped);
}

TEST(IdleWatch, WithNoInputItSaysIdleOnceAndWatchesNoMore)
{
    Windows w;
    host::IdleWatch watch;
    QSignalSpy idle(&watch, &host::IdleWatch::idle);
    watch.start(50ms);
    EXPECT_TRUE(watch.running());
    ASSERT_TRUE(idle.wait(rttest::kPatienceMs));
    EXPECT_EQ(idle.count(), 1);
    EXPECT_FALSE(watch.running());
    const long after = watch.inputs();
    QTest::keyClick(w.field, Qt::Key_A);
    EXPECT_EQ(watch.inputs(), after) << "input after the idle time is not watched";

    // A limit of 0 watches nothing.
    watch.start(0ms);
    EXPECT_FALSE(watch.running());
}

}
