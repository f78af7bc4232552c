// The session closed without quitting, on each store: the real launcher's
// tree and procedure windows on their threads, drawn offscreen, and the
// frame and its windows driven with keys and clicks as a person drives
// them. After "Cerrar sesión" nothing of the person is left: not in WAM's
// globals, not on the frame, not in the next tree's questions, not on the
// server. While a procedure window is open, "Cerrar sesión" and "Salir" ask
// first; no input for the idle time closes the session the same way.

#include "AccountsFixture.h"

#include "host/AccountWindows.h"
#include "host/AdminWindow.h"
#include "host/ChangePasswordDialog.h"
#include "host/HelpMenu.h"
#include "host/HostSession.h"
#include "host/IdleWatch.h"
#include "host/LauncherLibrary.h"
#include "host/LoginDialog.h"
#include "host/MainFrame.h"
#include "host/UsersTab.h"
#include "host/WindowPlaces.h"

#include "classlib/INIClass.h"
#include "protocol/FrameProtocol.h"
#include "qtdisplay/QtDisplay.h"
#include "runtime/Display.h"
#include "runtime/FixedString.h"
#include "runtime/Thread.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <fstream>
#include <iterator>

namespace {

using Outcome = dolki::LoginAttempt::Outcome;

class LogOffTest : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(launcher.open(QURVO_LAUNCHER_PATH)) << launcher.error();
        launcher.init(nullptr, nullptr);
        rt::setDisplay(&display);
    }
    void TearDown() override
    {
        if (session && !session->ended()) {
            QSignalSpy finished(session.get(), &host::HostSession::finished);
            session->end();
            EXPECT_TRUE(session->ended() || finished.wait(rttest::kPatienceMs));
        }
        session.reset();
        rt::setDisplay(nullptr);
        AccountsFixture::TearDown();
    }

    void startSession(host::SaveSettings save = host::SaveSettings::No)
    {
        session = std::make_unique<host::HostSession>(options, launcher, display, ini, save, QString());
        session->start();
        session->prepare();
    }

    // Types the name and the password into the login window and presses Enter.
    void logInAs(const std::string& user)
    {
        host::LoginDialog* login = session->login();
        ASSERT_TRUE(login && login->isVisible());
        showActive(*login);
        QSignalSpy in(session.get(), &host::HostSession::loginDone);
        QLineEdit* name = login->userField();
        name->setFocus();
        name->selectAll();
        type(name, QString::fromStdString(user));
        login->passwordField()->setFocus();
        type(login->passwordField(), QString::fromStdString(passwords[user]));
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        ASSERT_TRUE(in.count() == 1 || in.wait(rttest::kPatienceMs)) << user;
        ASSERT_TRUE(session->loggedIn());
    }

    uint64_t treeWindow() const
    {
        const long tree = session->trees().runningTree();
        for (uint64_t id : display.windows()) {
            if (tree != 0 && display.windowThread(id) == tree)
                return id;
        }
        return 0;
    }
    template <class T>
    T* treeControl(int control) const
    {
        QWidget* w = treeWindow() ? display.controlWidget(treeWindow(), control) : nullptr;
        if (!w)
            return nullptr;
        if (auto* t = qobject_cast<T*>(w))
            return t;
        return w->findChild<T*>();
    }
    void waitForTree()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget* w = treeWindow() ? display.windowWidget(treeWindow()) : nullptr;
                return w && w->isVisible() && session->trees().wasOpened(session->trees().runningTree());
            },
            rttest::kPatienceMs));
    }

    // "Expandir Todo", then a double click on the row `text`; waits for its window.
    void launch(const QString& text)
    {
        const std::size_t before = display.windows().size();
        auto* expand = treeControl<QAbstractButton>(qurvo::Control::Button7);
        ASSERT_NE(expand, nullptr);
        QTest::mouseClick(expand, Qt::LeftButton);
        auto* list = treeControl<QAbstractItemView>(qurvo::Control::List1);
        ASSERT_NE(list, nullptr);
        QModelIndex row;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto found = list->model()->match(
                    list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
                row = found.value(0);
                return row.isValid() && !list->visualRect(row).isEmpty();
            },
            rttest::kPatienceMs))
            << text.toStdString();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return display.windows().size() > before && session->procedureOpen(); }, rttest::kPatienceMs));
    }

    void pressInFrame(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        host::MainFrame* frame = session->frame();
        QApplication::setActiveWindow(frame);
        QTest::keyClick(frame, key, modifiers);
    }
    void logOffKeys() { pressInFrame(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier); }

    // The question before leaving, once shown; its button of `role` clicked.
    void answerLeaving(QMessageBox::ButtonRole role, const QString& says)
    {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (box = session->leaveQuestion()) && box->isVisible(); }, rttest::kPatienceMs));
        EXPECT_TRUE(box->text().contains(says)) << box->text().toStdString();
        EXPECT_EQ(box->parentWidget(), session->frame());
        for (QAbstractButton* b : box->buttons()) {
            if (box->buttonRole(b) == role) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no button of that role";
    }
    void waitLoggedOff()
    {
        QSignalSpy off(session.get(), &host::HostSession::loggedOff);
        ASSERT_TRUE(!session->loggedIn() || off.wait(rttest::kPatienceMs));
        ASSERT_FALSE(session->loggedIn());
    }

    // The index of the first captured trace line holding `part` at or after
    // `from`; -1 when none.
    static long traceIndex(const std::string& part, long from = 0)
    {
        const auto lines = rt::trace::captured();
        for (long i = from; i < static_cast<long>(lines.size()); ++i) {
            if (lines[i].find(part) != std::string::npos)
                return i;
        }
        return -1;
    }
    static long traceCount(const std::string& part)
    {
        long n = 0;
        for (const auto& line : rt::trace::captured())
            n += line.find(part) != std::string::npos;
        return n;
    }
    // Every thread the trace says was started has ended before `index`.
    static void expectEveryThreadEndedBefore(long index)
    {
        const auto lines = rt::trace::captured();
        int started = 0;
        for (long i = 0; i < static_cast<long>(lines.size()); ++i) {
            const auto at = lines[i].find(" START ");
            if (at == std::string::npos)
                continue;
            ++started;
            const std::string thread = lines[i].substr(at + 7, lines[i].find(' ', at + 7) - at - 7);
            const long end = traceIndex(thread + " END");
            EXPECT_GE(end, 0) << "thread " << thread << " never ended";
            EXPECT_LT(end, index) << "thread " << thread;
        }
        EXPECT_GT(started, 0);
    }
    // Where anything of `who`, logged out, would be left.
    void expectNobodyIsLoggedIn(const std::string& who)
    {
        EXPECT_EQ(rt::CLIP(WAM::Usuario.get()), "");
        EXPECT_EQ(rt::CLIP(WAM::Grupo.get()), "");
        EXPECT_EQ(WAM::A_Adi.get(), 0);
        EXPECT_EQ(WAM::A_Mod.get(), 0);
        EXPECT_EQ(WAM::A_Bor.get(), 0);
        EXPECT_EQ(WAM::A_VerOnly.get(), 0);
        EXPECT_TRUE(rt::runningThreads().empty());
        EXPECT_TRUE(display.windows().empty());
        host::MainFrame* frame = session->frame();
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("Sistema de Documentación"));
        EXPECT_FALSE(frame->administerAction()->isVisible());
        EXPECT_EQ(session->accounts(), nullptr);
        EXPECT_FALSE(session->idleWatch().running());
        host::LoginDialog* login = session->login();
        EXPECT_TRUE(login->isVisible());
        EXPECT_TRUE(login->passwordField()->text().isEmpty());
        EXPECT_TRUE(login->refusal().isEmpty());
        EXPECT_EQ(traceCount("CALL QURVO:KILL"), 0) << "the launcher's Kill is for the program's end";
        if (GetParam() == Store::Postgres) {
            // Its session on the server ended: its token serves nobody.
            const std::string of = "SELECT count(*) FROM dolki_sessions WHERE user_name = '" + who + "' AND ";
            EXPECT_EQ(db.value(of + "NOT ended"), "0");
            EXPECT_EQ(db.value(of + "ended"), "1");
        }
    }

    host::HostOptions options;
    host::LauncherLibrary launcher;
    qtdisplay::QtDisplay display;
    INIClass ini;
    std::unique_ptr<host::HostSession> session;
};

// Admin's windows of the frame are open (the administration window with a
// question in it, the change of password); "Cerrar sesión" from the menu
// closes them without a yes, and the next person is consultas.
TEST_P(LogOffTest, ThenConsultasGetsTheirOwnTreeAndNothingOfAdminIsLeft)
{
    startSession();
    logInAs("admin");
    waitForTree();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->accounts()->asked(); }, rttest::kPatienceMs));
    host::MainFrame* frame = session->frame();
    ASSERT_TRUE(frame->administerAction()->isVisible());
    EXPECT_EQ(rt::CLIP(WAM::Grupo.get()), "ADM");

    chooseFromMenu(*frame, frame->administerAction());
    QPointer<host::AdminWindow> admin = session->accounts()->adminWindow();
    ASSERT_TRUE(admin);
    chooseFromMenu(*frame, frame->changePasswordAction());
    QPointer<host::ChangePasswordDialog> password = session->accounts()->passwordWindow();
    ASSERT_TRUE(password && password->isVisible());
    pressInFrame(Qt::Key_F1, Qt::NoModifier);
    QPointer<QDialog> keys = frame->helpMenu()->keysWindow();
    ASSERT_TRUE(keys && keys->isVisible());

    // No procedure window is open: no question before the log-off.
    chooseFromMenu(*frame, frame->logOffAction());
    EXPECT_EQ(session->leaveQuestion(), nullptr);
    waitLoggedOff();
    EXPECT_TRUE(!admin && !password) << "the administration window and the change of password are gone";
    EXPECT_TRUE(!keys || !keys->isVisible()) << "the keys window is closed";
    expectNobodyIsLoggedIn("admin");
    const long logOff = traceIndex("1 CALL DOLKI:LOGOFF user=\"admin\"");
    ASSERT_GE(logOff, 0);
    expectEveryThreadEndedBefore(logOff);
    EXPECT_GE(traceIndex("CALL WindowManager.Kill"), 0) << "the tree ended as at exit";

    logInAs("consultas");
    waitForTree();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->accounts()->asked(); }, rttest::kPatienceMs));
    EXPECT_FALSE(frame->administerAction()->isVisible());
    EXPECT_TRUE(frame->windowTitle().contains("consultas"));
    EXPECT_EQ(rt::CLIP(WAM::Usuario.get()), "consultas");
    EXPECT_EQ(rt::CLIP(WAM::Grupo.get()), "CON");
    // The second tree asked about consultas alone, and holds only what
    // consultas may start.
    const long secondLogin = traceIndex("1 CALL DOLKI:LOGIN user=\"consultas\" -> 1");
    ASSERT_GT(secondLogin, logOff);
    EXPECT_GT(traceIndex("CALL DOLKI:O_VERIFI user=\"consultas\"", secondLogin), 0);
    const auto lines = rt::trace::captured();
    for (long i = logOff + 1; i < static_cast<long>(lines.size()); ++i) {
        EXPECT_EQ(lines[i].find("\"admin\""), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].find("\"ADM\""), std::string::npos) << lines[i];
    }
    EXPECT_GT(traceIndex("proc=\"ZEP:SLCEMP\"[255] -> 1", secondLogin), 0);
    EXPECT_GT(traceIndex("proc=\"WIFTA:BRWPRO\"[255] -> 0", secondLogin), 0);

    // Alt+F12 in the tree: its question (which waits in a loop of its own)
    // is answered yes as soon as it shows, and the security module refuses
    // consultas its window.
    bool answered = false;
    QObject::connect(&display, &qtdisplay::QtDisplay::questionShown, session.get(), [&](QMessageBox* box) {
        QTimer::singleShot(0, box, [&answered, box] {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                QTest::mouseClick(yes, Qt::LeftButton);
                answered = true;
            }
        });
    });
    QWidget* tree = display.windowWidget(treeWindow());
    QApplication::setActiveWindow(tree);
    QTest::keyClick(tree->focusWidget() ? tree->focusWidget() : tree, Qt::Key_F12, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return traceIndex("user=\"consultas\" app=\"SISDOC\"[12] proc=\"WAM045\" -> 0", secondLogin) > 0; },
        rttest::kPatienceMs));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return frame->status().contains("Alt+F12: el usuario no tiene permiso"); }, rttest::kPatienceMs))
        << frame->status().toStdString();
    EXPECT_EQ(traceCount("CALL DOLKI:WAM045"), 0);
}

// While a procedure window is open: "no" closes nothing, "yes" closes
// every window in order, each thread ending, and then logs off.
TEST_P(LogOffTest, AsksFirstWhileAProcedureWindowIsOpen)
{
    startSession();
    logInAs("admin");
    waitForTree();
    launch("Propuestas");
    const long treeThread = session->trees().runningTree();

    logOffKeys();
    const long asked = static_cast<long>(rt::trace::captured().size());
    answerLeaving(QMessageBox::NoRole, QString::fromUtf8("¿Cerrar la sesión?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->leaveQuestion(); }, rttest::kPatienceMs));
    EXPECT_TRUE(session->loggedIn());
    EXPECT_FALSE(session->loggingOff());
    EXPECT_EQ(traceIndex(" POST 513 ", asked), -1) << "no window was asked to close";
    EXPECT_EQ(display.windows().size(), 2u);
    EXPECT_TRUE(session->procedureOpen());
    EXPECT_TRUE(rt::isRunning(treeThread));

    logOffKeys();
    answerLeaving(QMessageBox::YesRole, QString::fromUtf8("¿Cerrar la sesión?"));
    waitLoggedOff();
    expectNobodyIsLoggedIn("admin");
    const long logOff = traceIndex("1 CALL DOLKI:LOGOFF user=\"admin\"");
    ASSERT_GE(logOff, 0);
    expectEveryThreadEndedBefore(logOff);
    EXPECT_EQ(traceCount("CALL DOLKI:LOGOFF"), 1);
}

// No key and no mouse for the idle time: the session closes as "Cerrar
// sesión" closes it, asking nobody, and the idle clock waits for the next
// person's login.
TEST_P(LogOffTest, ClosesAfterTheIdleTime)
{
    options.idleLogoff = "0.5";
    startSession();
    EXPECT_FALSE(session->idleWatch().running()) << "nobody is logged in yet";
    logInAs("admin");
    EXPECT_TRUE(session->idleWatch().running());
    waitLoggedOff();
    EXPECT_EQ(session->leaveQuestion(), nullptr);
    expectNobodyIsLoggedIn("admin");
    const long logOff = traceIndex("1 CALL DOLKI:LOGOFF user=\"admin\"");
    ASSERT_GE(logOff, 0);
    expectEveryThreadEndedBefore(logOff);

    logInAs("consultas");
    EXPECT_TRUE(session->idleWatch().running());
    waitLoggedOff();
    EXPECT_GE(traceIndex("1 CALL DOLKI:LOGOFF user=\"consultas\""), logOff);
}

// A question left open (which keeps the person from the frame's menu) is
// answered no by the idle log-off, and its window closed with it.
TEST_P(LogOffTest, TheIdleLogOffSaysNoToAQuestionLeftOpen)
{
    startSession();
    logInAs("admin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->accounts()->asked(); }, rttest::kPatienceMs));
    host::MainFrame* frame = session->frame();
    chooseFromMenu(*frame, frame->administerAction());
    QPointer<host::AdminWindow> admin = session->accounts()->adminWindow();
    ASSERT_TRUE(admin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !admin->users()->busy(); }, rttest::kPatienceMs));
    clickRow(admin->users()->list(), "invitado");
    QTest::mouseClick(admin->users()->removeButton(), Qt::LeftButton);
    QPointer<QMessageBox> question;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (question = admin->findChild<QMessageBox*>("confirm")) && question->isVisible(); },
            rttest::kPatienceMs));

    // The person goes away now: the idle clock is started here, short.
    session->idleWatch().start(std::chrono::milliseconds(50));
    waitLoggedOff();
    EXPECT_TRUE(!admin && !question);
    expectNobodyIsLoggedIn("admin");
    EXPECT_EQ(wouldLogIn("invitado", passwords["invitado"]), Outcome::Accepted) << "the question was answered no";
}

// "Salir" (Ctrl+Q) asks the same while a procedure window is open: "no"
// closes nothing, "yes" ends the program in order.
TEST_P(LogOffTest, CtrlQAsksWhileAProcedureWindowIsOpen)
{
    startSession();
    logInAs("admin");
    waitForTree();
    launch("Propuestas");

    pressInFrame(Qt::Key_Q, Qt::ControlModifier);
    const long asked = static_cast<long>(rt::trace::captured().size());
    answerLeaving(QMessageBox::NoRole, QString::fromUtf8("¿Salir del programa?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->leaveQuestion(); }, rttest::kPatienceMs));
    EXPECT_FALSE(session->ending());
    EXPECT_EQ(traceIndex(" POST 513 ", asked), -1) << "no window was asked to close";
    EXPECT_TRUE(session->procedureOpen());

    QSignalSpy finished(session.get(), &host::HostSession::finished);
    pressInFrame(Qt::Key_Q, Qt::ControlModifier);
    answerLeaving(QMessageBox::YesRole, QString::fromUtf8("¿Salir del programa?"));
    ASSERT_TRUE(finished.count() == 1 || finished.wait(rttest::kPatienceMs));
    EXPECT_TRUE(session->ended());
    EXPECT_TRUE(session->leftRunning().empty());
    const long kill = traceIndex("1 CALL QURVO:KILL");
    ASSERT_GE(kill, 0);
    expectEveryThreadEndedBefore(kill);
    // The person's session ends with the program, once every window has closed.
    const long logOff = traceIndex("1 CALL DOLKI:LOGOFF user=\"admin\"");
    ASSERT_GE(logOff, 0);
    expectEveryThreadEndedBefore(logOff);
    EXPECT_LT(logOff, kill);
    EXPECT_EQ(traceCount("CALL DOLKI:LOGOFF"), 1);
}

// Where the person left the frame is kept for their next session, as at the
// program's end; the next person's frame opens at a place of its own.
TEST_P(LogOffTest, TheLeavingPersonsPlacesAreKept)
{
    const std::string file = folder / "qurvo-host.ini";
    ini.Init(file, 0, 0);
    startSession(host::SaveSettings::Yes);
    logInAs("admin");
    waitForTree();
    host::MainFrame* frame = session->frame();
    frame->setGeometry(QRect(QPoint(37, 41), QSize(500, 380)));
    const QString left = host::placeText(host::WindowPlaces::placeOf(*frame));
    logOffKeys();
    waitLoggedOff();
    std::string kept;
    {
        std::ifstream in(file);
        kept.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(kept.find("[places admin]"), std::string::npos) << kept;
    EXPECT_NE(kept.find("frame = " + left.toStdString()), std::string::npos) << kept;

    logInAs("consultas");
    EXPECT_NE(host::placeText(host::WindowPlaces::placeOf(*frame)), left) << "consultas has no place of admin's";
}

INSTANTIATE_TEST_SUITE_P(Stores, LogOffTest, testsupport::kBothStores, testsupport::storeName);

}
