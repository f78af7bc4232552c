// The quick launcher used as a person uses it, through the drawn widgets:
// Ctrl+K in the tree, a text typed key by key, the list it filters and
// ranks, Enter or a double click that starts the row as the tree does, the
// person's recent procedures and favourites with the star and Ctrl+B, and
// only the rows of the person's own tree.

#include "QtTreeSession.h"
#include "support/Waiting.h"

#include "classlib/TranslatorClass.h"
#include "dolki/Favourites.h"
#include "protocol/FrameProtocol.h"
#include "runtime/EventQueue.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"
#include "support/Pattern.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace C = qurvo::Control;
namespace Q = qurvo::QuickControl;
using qttree::waitFor;
using testsupport::Pattern;

// Rows as the launcher lists them, UTF-8.
using Texts = std::vector<std::string>;
const std::string kDocumentacion = "Procesos › Documentación";
const std::string kClientes = "Registro › Clientes";
const std::string kVariables = "Administración › Variables Generales de Usuario";

const std::vector<std::string> kConsultas = { "KESUF:SLCPPT", "LONAW:SLCAPL", "LONAW:SLCMDF", "LONAW:SLCMTZ",
    "ZEP:SLCEMP" };

// `line` with the number `n` written "N" wherever it stands alone.
std::string numberless(const std::string& line, const std::string& n)
{
    std::string out = line;
    auto digit = [&](std::size_t at) { return at < out.size() && std::isdigit(static_cast<unsigned char>(out[at])); };
    for (std::size_t at = out.find(n); at != std::string::npos; at = out.find(n, at + 1)) {
        if ((at > 0 && digit(at - 1)) || digit(at + n.size()))
            continue;
        out.replace(at, n.size(), "N");
    }
    return out;
}

class QuickLaunch : public qttree::QtTreeTest {
protected:
    void SetUp() override
    {
        qttree::QtTreeTest::SetUp();
        rt::trace::startCapture();
        rt::trace::clearCaptured();
    }
    void TearDown() override
    {
        qttree::QtTreeTest::TearDown();
        rt::trace::stopCapture();
    }

    // Ctrl+K on `where` (a control of the tree); the launcher, drawn.
    void openLauncher(QWidget* where)
    {
        top()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
        where->setFocus();
        QTest::keyClick(where, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] {
            for (uint64_t w : otherWindows()) {
                auto snap = qttree::lastSnapshot(w);
                if (snap && snap->structure == qurvo::kQuickLaunchStructure && field(w) && field(w)->isVisible()) {
                    launcher = w;
                    return true;
                }
            }
            return false;
        })) << "Ctrl+K opens the quick launcher";
        QWidget* dialog = qttree::qtDisplay().windowWidget(launcher);
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, rttest::kPatienceMs));
        EXPECT_EQ(QApplication::focusWidget(), field()) << "the field has the focus";
    }

    QLineEdit* field(uint64_t w = 0) const
    {
        return qobject_cast<QLineEdit*>(qttree::qtDisplay().controlWidget(w ? w : launcher, Q::Typed));
    }
    QTreeWidget* hits() const
    {
        return qobject_cast<QTreeWidget*>(qttree::qtDisplay().controlWidget(launcher, Q::Hits));
    }

    // The launcher's thread has handled everything the user did before, and
    // the display has drawn it: a size a unit wider or narrower, given last,
    // is drawn only after every event before it.
    void settleLauncher()
    {
        QApplication::processEvents();
        auto snap = qttree::lastSnapshot(launcher);
        ASSERT_TRUE(snap);
        rt::Event resized;
        resized.event = rt::EVENT::Sized;
        resized.size = snap->at;
        m_wider = !m_wider;
        resized.size->width += m_wider ? 1 : -1;
        const int width = resized.size->width;
        ASSERT_TRUE(rt::deliverInput(launcher, resized));
        ASSERT_TRUE(waitFor([&] {
            auto last = qttree::lastSnapshot(launcher);
            return last && last->at.width == width;
        }));
        QApplication::processEvents();
    }

    // Replaces the field's text by `text`, typed key by key.
    void typeText(const QString& text)
    {
        ASSERT_NE(field(), nullptr) << "the launcher is open";
        field()->setFocus();
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Backspace);
        QTest::keyClicks(field(), text);
        settleLauncher();
    }

    // The rows listed, as shown: "Consultas › Aplicaciones".
    Texts rows() const
    {
        Texts out;
        for (int i = 0; hits() && i < hits()->topLevelItemCount(); ++i)
            out.push_back(hits()->topLevelItem(i)->text(Q::StarColumn).toStdString());
        return out;
    }
    // The rows listed with a full star.
    Texts starred() const
    {
        Texts out;
        for (int i = 0; hits() && i < hits()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = hits()->topLevelItem(i);
            if (row->data(Q::StarColumn - 1, Qt::AccessibleTextRole).toString() == "1")
                out.push_back(row->text(Q::StarColumn).toStdString());
        }
        return out;
    }
    QTreeWidgetItem* hit(const std::string& text) const
    {
        for (int i = 0; hits() && i < hits()->topLevelItemCount(); ++i) {
            if (hits()->topLevelItem(i)->text(Q::StarColumn).toStdString() == text)
                return hits()->topLevelItem(i);
        }
        return nullptr;
    }
    QPoint cell(const std::string& text, int column) const
    {
        QTreeWidgetItem* row = hit(text);
        return row ? hits()->visualRect(hits()->indexFromItem(row, column)).center() : QPoint(-1, -1);
    }

    void closeLauncher()
    {
        ASSERT_NE(field(), nullptr) << "the launcher is open";
        QTest::keyClick(field(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return otherWindows().empty(); })) << "Esc closes the launcher";
        launcher = 0;
    }

    // The tree thread's lines of one launch: from its START to the Update
    // that ends the tree list's handling, the started thread written "N".
    std::vector<std::string> launchLines(const std::string& procedure)
    {
        const std::string t = std::to_string(thread);
        const Pattern start("^" + t + " START (\\d+) " + procedure + " ");
        const Pattern update("^" + t + " CALL WindowManager\\.Update$");
        std::vector<std::string> out;
        EXPECT_TRUE(waitFor([&] {
            out.clear();
            std::string started;
            for (const std::string& line : rt::trace::captured()) {
                if (started.empty())
                    started = start.capture(line);
                if (started.empty() || line.rfind(t + " ", 0) != 0)
                    continue;
                out.push_back(numberless(line, started));
                if (update.search(line))
                    return true;
            }
            return false;
        })) << "no launch of "
            << procedure;
        return out;
    }

    // The thread the tree last started for `procedure`, as the trace says; 0 none.
    long startedThread(const std::string& procedure) const
    {
        const Pattern start("^" + std::to_string(thread) + " START (\\d+) " + procedure + " ");
        long found = 0;
        for (const std::string& line : rt::trace::captured()) {
            if (const std::string n = start.capture(line); !n.empty())
                found = std::stol(n);
        }
        return found;
    }

    // The next notification the tree sent the frame, skipping other events.
    std::optional<rt::Event> notified(int code)
    {
        std::optional<rt::Event> found;
        waitFor([&] {
            while (auto e = rt::takeEvent()) {
                if (e->event == rt::EVENT::Notify && e->notifyCode == code)
                    found = e;
            }
            return found.has_value();
        });
        return found;
    }

    // Closes the windows the launches opened and waits for their threads;
    // a procedure may show its window only after the launch is traced.
    void closeLaunched()
    {
        ASSERT_TRUE(waitFor([&] {
            for (uint64_t w : otherWindows()) {
                rt::Event close;
                close.event = rt::EVENT::CloseWindow;
                rt::deliverInput(w, close);
            }
            return rt::runningThreads() == std::vector<long> { thread } && otherWindows().empty();
        })) << "the launched procedures ended";
    }

    void expandAll()
    {
        QTest::mouseClick(widget(C::Button7), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return visibleRows().size() == 18; }));
    }

    struct Typed {
        const char* typed;
        std::vector<const char*> rows; // as listed, best first (UTF-8)
    };
    void expectRows(const std::vector<Typed>& cases)
    {
        for (const Typed& c : cases) {
            SCOPED_TRACE(c.typed);
            typeText(QString::fromUtf8(c.typed));
            // The rows as the window's thread ranked them, and nothing else.
            EXPECT_EQ(rows(), Texts(c.rows.begin(), c.rows.end()));
        }
    }

    uint64_t launcher = 0;
    bool m_wider = false;
};

TEST_F(QuickLaunch, TypingFiltersAndRanksTheTreesProcedures)
{
    openTree({});
    openLauncher(tree());
    EXPECT_EQ(rows(), Texts {}) << "nobody started or pinned anything yet";
    // Best first: the word at the start of a text, then at the start of a
    // word, then inside one; of equal places the row's text, then its
    // group, then its code; else the menu's order.
    expectRows({
        { "documentacion", { "Procesos › Documentación" } },
        { "DOCUMENTACIÓN", { "Procesos › Documentación" } },
        { "beni:brwdcm", { "Procesos › Documentación" } },
        { "apl", { "Consultas › Aplicaciones", "Registro › Aplicaciones" } },
        { "cons",
            { "Consultas › Propuestas", "Consultas › Aplicaciones", "Consultas › Modificaciones",
                "Consultas › Actualizaciones", "Consultas › Empleados" } },
        { "pro",
            { "Consultas › Propuestas", "Registro › Propuestas", "Procesos › Documentación",
                "Procesos › Asistente para Ayudas", "Registro › Clientes" } },
        { "gene", { "Administración › Variables Generales de Usuario" } },
        { "ac",
            { "Consultas › Actualizaciones", "Procesos › Documentación", "Consultas › Aplicaciones",
                "Consultas › Modificaciones", "Registro › Aplicaciones", "Administración › Instalación de Archivos",
                "Administración › Variables Generales de Usuario" } },
        { "brw",
            { "Procesos › Documentación", "Procesos › Asistente para Ayudas", "Registro › Aplicaciones",
                "Registro › Clientes", "Registro › Funcionarios", "Registro › Propuestas",
                "Administración › Instalación de Archivos", "Administración › Variables Generales de Usuario" } },
        { "reg apl", { "Registro › Aplicaciones" } },
        { "  apl   consultas ", { "Consultas › Aplicaciones" } },
        { "xyz", {} },
        { "Sistema", {} },
    });
    EXPECT_EQ(hits()->currentItem(), nullptr) << "no row to choose";
    typeText("apl");
    EXPECT_EQ(hits()->currentItem(), hits()->topLevelItem(0)) << "the best is the one Enter starts";
    EXPECT_EQ(hit("Consultas › Aplicaciones")->text(Q::StarColumn + 1), "Lonaw:SlcAPL");
    closeLauncher();
}

// Enter in the field and a double click on a row start the procedure as
// the tree list does: the same lines in the trace, the tree hidden with the
// hide-tree option, the same notice to the frame. The launcher adds no line
// to a launch, nor does the note of the procedure among the recent ones.
TEST_F(QuickLaunch, EnterAndADoubleClickStartAsTheTreeDoes)
{
    openTree({ .ocultaArbol = "1" });
    expandAll();
    clickRow(3);
    QTest::keyClick(tree(), Qt::Key_Return);
    const std::vector<std::string> byTree = launchLines("BENI:BRWDCM");
    const auto treeNotice = notified(qurvo::TreeNotify::Hidden);
    ASSERT_TRUE(treeNotice);
    const std::string t = std::to_string(thread);
    EXPECT_EQ(byTree,
        (std::vector<std::string> {
            t + " START N BENI:BRWDCM stack=25000", t + " NOTIFY 2 to=1 param=N", t + " CALL WindowManager.Update" }));
    EXPECT_TRUE(waitFor([&] { return top()->isHidden(); })) << "the tree hides after the launch";
    closeLaunched();
    settle();
    EXPECT_TRUE(waitFor([&] { return top()->isVisible(); }));

    rt::trace::clearCaptured();
    openLauncher(tree());
    typeText("documentacion");
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(launchLines("BENI:BRWDCM"), byTree) << "Enter in the launcher's field";
    const auto launcherNotice = notified(qurvo::TreeNotify::Hidden);
    ASSERT_TRUE(launcherNotice);
    EXPECT_EQ(launcherNotice->notifyThread, thread);
    EXPECT_EQ(launcherNotice->param, startedThread("BENI:BRWDCM")) << "the notice names the new thread";
    EXPECT_TRUE(waitFor([&] { return top()->isHidden(); })) << "the hide rule is the tree's";
    EXPECT_EQ(tree()->currentItem(), item(3)) << "the row started is the tree's current row";
    closeLaunched();
    settle();

    rt::trace::clearCaptured();
    openLauncher(tree());
    typeText("clientes");
    const QPoint at = cell(kClientes, Q::StarColumn);
    QTest::mouseClick(hits()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(hits()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(launchLines("WIFTA:BRWPRO"),
        (std::vector<std::string> {
            t + " START N WIFTA:BRWPRO stack=25000", t + " NOTIFY 2 to=1 param=N", t + " CALL WindowManager.Update" }))
        << "a double click on the row";
    EXPECT_TRUE(notified(qurvo::TreeNotify::Hidden));
    EXPECT_TRUE(waitFor([&] { return top()->isHidden(); }));
    closeLaunched();
    settle();
}

// Only what the person's own tree shows is offered: a user of the
// "Consultas" procedures finds no "Clientes", and a favourite kept for a
// procedure their tree no longer holds is not listed.
TEST_F(QuickLaunch, OnlyTheRowsOfThePersonsOwnTreeAreOffered)
{
    openTree({ .procedures = kConsultas, .flag = "1" });
    ASSERT_TRUE(dolki::toggleFavourite(app, "Wifta:BrwPRO").value_or(false));
    ASSERT_TRUE(dolki::toggleFavourite(app, "Lonaw:SlcAPL").value_or(false));
    openLauncher(tree());
    EXPECT_EQ(rows(), Texts { "Consultas › Aplicaciones" }) << "the favourites the tree holds";
    expectRows({
        { "clientes", {} },
        { "wifta", {} },
        { "registro", {} },
        { "a",
            { "Consultas › Aplicaciones", "Consultas › Actualizaciones", "Consultas › Propuestas",
                "Consultas › Modificaciones", "Consultas › Empleados" } },
    });
    closeLauncher();
}

// With nothing typed the launcher lists the person's recent procedures, the
// latest first, then their favourites; the star and Ctrl+B pin and unpin,
// in the store, and a double click on a star is two clicks, not a launch.
TEST_F(QuickLaunch, RecentsThenFavouritesAndTheStarAndCtrlBPinAndUnpin)
{
    openTree({});
    expandAll();
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item(3)).center());
    launchLines("BENI:BRWDCM");
    closeLaunched();
    openLauncher(tree());
    typeText("clientes");
    QTest::keyClick(field(), Qt::Key_Return);
    launchLines("WIFTA:BRWPRO");
    closeLaunched();

    openLauncher(tree());
    EXPECT_EQ(rows(), (Texts { kClientes, kDocumentacion })) << "the tree's launch counts too";
    EXPECT_EQ(starred(), Texts {});

    typeText("variables");
    QTest::keyClick(field(), Qt::Key_B, Qt::ControlModifier);
    settleLauncher();
    EXPECT_EQ(starred(), Texts { kVariables }) << "Ctrl+B pins the current row";
    typeText("");
    EXPECT_EQ(rows(), (Texts { kClientes, kDocumentacion, kVariables })) << "recent ones, then favourites";

    QTest::mouseClick(hits()->viewport(), Qt::LeftButton, {}, cell(kClientes, Q::StarColumn - 1));
    settleLauncher();

    EXPECT_EQ(starred(), (Texts { kClientes, kVariables })) << "a click on the star pins";
    EXPECT_EQ(rows(), (Texts { kClientes, kDocumentacion, kVariables })) << "listed once, among the recent";

    QTest::mouseClick(hits()->viewport(), Qt::LeftButton, {}, cell(kVariables, Q::StarColumn));
    settleLauncher();
    ASSERT_EQ(hits()->currentItem(), hit(kVariables));
    QTest::keyClick(hits(), Qt::Key_B, Qt::ControlModifier);
    settleLauncher();
    EXPECT_EQ(rows(), (Texts { kClientes, kDocumentacion })) << "Ctrl+B unpins; it was no recent one";

    rt::trace::clearCaptured();
    const QPoint star = cell(kDocumentacion, Q::StarColumn - 1);
    QTest::mouseClick(hits()->viewport(), Qt::LeftButton, {}, star);
    QTest::mouseDClick(hits()->viewport(), Qt::LeftButton, {}, star);
    settleLauncher();
    EXPECT_EQ(starred(), Texts { kClientes }) << "pinned and unpinned";
    const auto lines = rt::trace::captured();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find(" START ") != l.npos; }), 0)
        << "and nothing started";
    closeLauncher();

    const auto mine = dolki::personalProcedures(app);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->recent, (std::vector<std::string> { "WIFTA:BRWPRO", "BENI:BRWDCM" }));
    EXPECT_EQ(mine->favourites, std::vector<std::string> { "WIFTA:BRWPRO" });
    openLauncher(tree());
    EXPECT_EQ(rows(), (Texts { kClientes, kDocumentacion })) << "kept for the next opening";
    EXPECT_EQ(starred(), Texts { kClientes });
    // The row chosen by hand stays through a pin; what is typed makes the best current.
    QTest::mouseClick(hits()->viewport(), Qt::LeftButton, {}, cell(kDocumentacion, Q::StarColumn));
    QTest::keyClick(hits(), Qt::Key_B, Qt::ControlModifier);
    settleLauncher();
    EXPECT_EQ(hits()->currentItem(), hit(kDocumentacion));
    typeText("a");
    ASSERT_GT(hits()->topLevelItemCount(), 2);
    EXPECT_EQ(hits()->currentItem(), hits()->topLevelItem(0));
    EXPECT_EQ(rows().front(), "Procesos › Asistente para Ayudas");
    closeLauncher();
}

// Ctrl+K is the window's also in the tree's search field, where a line
// edit would take it for "delete to the end"; the search text stays.
TEST_F(QuickLaunch, CtrlKInTheSearchFieldOpensTheLauncherAndKeepsTheText)
{
    openTree({});
    auto* search = qobject_cast<QLineEdit*>(widget(C::locFind));
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, "Clientes");
    search->setCursorPosition(3);
    openLauncher(search);
    EXPECT_EQ(search->text(), "Clientes");
    closeLauncher();
}

// In English the launcher matches and shows the texts the person sees, and
// speaks English itself; the code is the same in every language.
class EnglishQuickLaunch : public QuickLaunch {
protected:
    void SetUp() override
    {
        QuickLaunch::SetUp();
        m_user = (std::filesystem::temp_directory_path() / ("qurvo-quick-" + std::to_string(::getpid()))).string();
        ASSERT_TRUE(TranslatorClass::ChooseLanguage({ "en", QURVO_TRANSLATIONS, m_user }));
    }
    void TearDown() override
    {
        QuickLaunch::TearDown();
        TranslatorClass::ChooseLanguage({});
        std::error_code ec;
        std::filesystem::remove_all(m_user, ec);
    }
    std::string m_user;
};

TEST_F(EnglishQuickLaunch, TheShownTextsAreWhatIsMatched)
{
    openTree({});
    openLauncher(tree());
    EXPECT_EQ(qttree::qtDisplay().windowWidget(launcher)->windowTitle(), "Quick launcher");
    EXPECT_EQ(hits()->headerItem()->text(Q::StarColumn), "Procedure");
    EXPECT_EQ(hits()->headerItem()->text(Q::StarColumn + 1), "Code");
    expectRows({
        { "employ", { "Queries › Employees" } },
        { "documentation", { "Processes › Documentation" } },
        { "documentacion", {} },
        { "beni:brwdcm", { "Processes › Documentation" } },
        { "pro",
            { "Queries › Proposals", "Records › Proposals", "Processes › Documentation", "Processes › Help Assistant",
                "Records › Clients" } },
        { "QUERIES",
            { "Queries › Proposals", "Queries › Applications", "Queries › Modifications", "Queries › Updates",
                "Queries › Employees" } },
    });
    closeLauncher();
}

}
