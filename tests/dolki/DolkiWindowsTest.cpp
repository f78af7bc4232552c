// DOLKI's two windows, WAM045 and O_TRAERTF, on a thread of their own as the
// tree window's keys run them, with a temporary security database.

#include "support/TempFolder.h"
#include "support/Waiting.h"

#include "dolki/Dolki.h"
#include "dolki/Accounts.h"
#include "dolki/DolkiAdmin.h"
#include "dolki/Login.h"
#include "classlib/TranslatorClass.h"
#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/HeadlessDisplay.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"
#include "module/ModuleServices.h"
#include "support/Succeeded.h"
#include "support/TestStore.h"
#include "runtime/Properties.h"
#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindowLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using namespace rt::literals;
using testsupport::Store;

namespace {

// Runs the two windows on started threads against a headless display, while the test thread sends
// clicks, keys and text and reads back snapshots, message boxes, the trace and the database. The
// fixtures point the module at a fresh database and log a user in before a thread starts, since
// the windows read that state as they open. The display, the WAM values, g_module, the captured
// trace and the password map are shared by the tests, so set-up puts them back to known values.
// Results appear on another thread, so tests poll or wait for them, and they wait for the thread
// to end before tear-down takes the database away.
constexpr std::string_view kApp = "SISDOC";
constexpr std::string_view kTree = "Qurvo:TreeApp";

// Control numbers of the WAM045 window.
constexpr int kControlList = 2;
// Control numbers count from one, while a snapshot keeps its controls in a vector counted from
// zero, so the tests read this field as controls.at(kGroupEntry - 1), that is at(3).
constexpr int kGroupEntry = 4;
constexpr int kAnswerEntry = 6;
constexpr int kSave = 8;
constexpr int kClose = 9;
constexpr int kGroupList = 10;

// The display is built on first use and shared by the whole program, so windows and questions of
// one test would show in the next if setUpOn did not reset it.
rt::HeadlessDisplay& display()
{
    static rt::HeadlessDisplay d;
    return d;
}

// What the started thread runs: the five controls the tree window hands WAM045.
void runWam045()
{
    // Both queues live on the started thread's stack and last as long as WAM045 runs. The order of
    // the names is the order of the list's rows, which the tests choose by position: row 3 is
    // ?Button7 and row 5 is ?Button8.
    WAMQUEUECTLQueue controls;
    WAMQUEUECMPQueue fields;
    for (auto name : { "?Button1", "?loc:find", "?Button7", "?Button4", "?Button8" }) {
        controls.NOMBRECONTROL = name;
        rt::ADD(controls);
    }
    WAM045(controls, fields);
}

// Read on the started thread when runTraerTf is called, so a test must change it before start().
// setUpOn puts "qurvO" back for the next test.
std::string g_module = "qurvO";
void runTraerTf() { O_TRAERTF("Qurvo_TreeApp", WAM::Aplicacion.get(), g_module, "Qurvo:TreeApp"); }

// Reads the latest snapshot, not the live window, so a caller that expects a change has to poll.
// The result is empty when there is no snapshot or no such control, and it holds one UTF-8 string
// per row.
std::vector<std::string> rowTexts(uint64_t window, int control)
{
    std::vector<std::string> out;
    if (auto shown = display().lastSnapshot(window)) {
        for (const auto& c : shown->controls) {
            if (c.number == control) {
                for (const auto& row : c.rows) {
                    // A list with columns: its cells, as " | " would part them.
                    std::string text = row.cells.empty() ? std::string(rt::CLIP(row.text)) : std::string();
                    // An empty cell keeps its separator: the cells "CON", "sin respuesta" and ""
                    // give "CON | sin respuesta | ", which is why some expected rows end in a bar
                    // and a blank.
                    for (std::size_t i = 0; i < row.cells.size(); ++i)
                        text += (i ? " | " : "") + row.cells[i];
                    out.push_back(rt::toUtf8(text));
                }
            }
        }
    }
    return out;
}

// Each test on a database of its own, with the demo data, on the store of
// its parameter.
class DolkiWindowsBase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The module frame loads as the library's constructor loads it: its
        // services for TreeApp, the tree window's declaration for O_TRAERTF.
        // The tree window's declaration is the library's resource, as in libqurvo.so.
        qurvo::setModuleResources(qurvo::launcherResources());
        rt::moduleAttached(qurvo::moduleHooks());
    }
    static void TearDownTestSuite() { rt::moduleDetached(qurvo::moduleHooks()); }

    // The order matters: the database path is set before the demo data is made, so that the data
    // lands in this test's store, and the trace is emptied and captured last, so that traced()
    // finds what the test itself caused.
    void setUpOn(Store store)
    {
        db = std::make_unique<testsupport::TestDatabase>(store, folder, "qurvo.db");
        ASSERT_FALSE(db->location().empty()) << db->error();
        raxo::setDatabasePath(db->location());
        auto made = dolki::ensureDemoData();
        ASSERT_TRUE(testsupport::succeeded(made));
        // The seeding returns the path of a file of blank-separated pairs, a user and then the
        // password. Each pair overwrites the entry of an earlier test, as the map outlives the
        // database the passwords belong to.
        std::ifstream lines(*made);
        std::string user, password;
        while (lines >> user >> password)
            passwords()[user] = password;
        rt::setDisplay(&display());
        display().reset();
        WAM::Aplicacion.set(kApp);
        WAM::Proceso.set(kTree);
        WAM::Grupo.set("CON");
        g_module = "qurvO";
        rt::trace::clearCaptured();
        rt::trace::startCapture();
    }
    // The path is cleared here, while db still exists, because the members are destroyed after
    // TearDown and the module would otherwise keep pointing at a database that is gone.
    void TearDown() override
    {
        rt::trace::stopCapture();
        dolki::LOGOFF();
        raxo::setDatabasePath({});
    }

    static std::map<std::string, std::string>& passwords()
    {
        static std::map<std::string, std::string> kept;
        return kept;
    }

    // Starts `procedure` as `user`, logged in as the frame logs a person in
    // (a name nobody has is only named in WAM:Usuario).
    static long start(const std::string& user, rt::Procedure0 procedure, const char* name)
    {
        dolki::LOGOFF();
        // contains() is asked first so that operator[] does not add an empty password for an
        // unknown name. A name without an entry, or one whose login fails, is still put in
        // WAM:Usuario, which lets a refusal name that user.
        if (!passwords().contains(user) || !dolki::LOGIN(user, passwords()[user]))
            WAM::Usuario.set(user);
        // Set after the login, so the group is CON whoever was logged in and whatever it was
        // before. This is why the tests look for CON's answers even when admin has the window
        // open.
        WAM::Grupo.set("CON");
        return rt::START(name, procedure, 25000);
    }

    // Looks for a part of a line, so a needle can leave out what varies. It takes the captured
    // lines afresh on each call, which lets waitUntil poll it while another thread is still
    // tracing.
    static bool traced(const std::string& needle)
    {
        const auto lines = rt::trace::captured();
        return std::any_of(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; });
    }

    // Declared before db so that it is destroyed after it: the database was made in this folder
    // and must be finished with before the folder goes.
    TempFolder folder;
    std::unique_ptr<testsupport::TestDatabase> db;
};

class DolkiWindows : public DolkiWindowsBase, public ::testing::WithParamInterface<Store> {
protected:
    void SetUp() override { setUpOn(GetParam()); }
};

// One refused call: structure is the window that must not open, and right is the procedure name
// under which the trace must show the permission being asked for.
struct RefusalCase {
    const char* user;
    const char* structure;
    rt::Procedure0 procedure;
    const char* right;
};

// GoogleTest finds this function through the argument's namespace, so it must stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.user << ' ' << c.right; }

class DolkiRefusal : public DolkiWindowsBase, public ::testing::WithParamInterface<std::tuple<Store, RefusalCase>> {
protected:
    void SetUp() override { setUpOn(std::get<0>(GetParam())); }
};

TEST_P(DolkiRefusal, AUserWithoutTheRightGetsAClearMessageAndNoWindow)
{
    const auto& c = std::get<1>(GetParam());
    const long thread = start(c.user, c.procedure, "TEST:DOLKI");
    // No window opens, so nothing has to be closed: the procedure shows its message and returns.
    // Waiting for the thread first makes the number of questions final before it is compared.
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
    const auto questions = display().questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(rt::toUtf8(questions[0].text).find("no tiene permiso"), std::string::npos)
        << rt::toUtf8(questions[0].text);
    EXPECT_NE(questions[0].text.find(c.user), std::string::npos);
    EXPECT_EQ(display().findWindow(c.structure), 0u);
    EXPECT_TRUE(traced(
        std::string("CALL DOLKI:O_VERIFI user=\"") + c.user + "\" app=\"SISDOC\"[12] proc=\"" + c.right + "\" -> 0"));
}

// Combine runs every case on each store. The right in the last column differs from the window's
// name for the second procedure, O_TRAERTF against TRAERTF$WINDOW, so both are given.
INSTANTIATE_TEST_SUITE_P(Table, DolkiRefusal,
    ::testing::Combine(testsupport::kBothStores,
        ::testing::Values(RefusalCase { "invitado", "WAM045$WINDOW", runWam045, "WAM045" },
            RefusalCase { "consultas", "WAM045$WINDOW", runWam045, "WAM045" },
            RefusalCase { "nadie", "WAM045$WINDOW", runWam045, "WAM045" },
            RefusalCase { "invitado", "TRAERTF$WINDOW", runTraerTf, "O_TRAERTF" },
            RefusalCase { "consultas", "TRAERTF$WINDOW", runTraerTf, "O_TRAERTF" })));

TEST_P(DolkiWindows, Wam045ListsTheControlsWithTheGroupsAnswers)
{
    const long thread = start("admin", runWam045, "TEST:WAM045");
    const uint64_t window = display().waitForWindow("WAM045$WINDOW", 30s);
    ASSERT_NE(window, 0u);
    // The second queue is handed over empty, hence fields=0 beside the five controls.
    EXPECT_TRUE(traced("CALL DOLKI:WAM045 controls=5 fields=0"));

    // In columns: the control, its label as its window shows it, the group,
    // the group's answer and who last changed it, when (the demo's answers
    // were the program's own).
    const std::vector<std::string> expected = {
        "?Button1 | Definidos por Usuario | CON | \"1D\" | sistema, ",
        "?loc:find | Buscar | CON | sin respuesta | ",
        "?Button7 | Expandir Todo | CON | sin respuesta | ",
        "?Button4 | Ocultar árbol | CON | \"1 \" | sistema, ",
        "?Button8 | Contraer Todo | CON | sin respuesta | ",
    };
    const auto rows = rowTexts(window, kControlList);
    // The loop below indexes both vectors by the same i, so a difference in length has to end the
    // test here.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].starts_with(expected[i])) << rows[i];
        // The time of the change varies, so the rows are compared by their beginning. The end is
        // checked by kind: a row with an answer goes on from "sistema, " to a time ending in "
        // UTC", and one without an answer must have no time at all.
        EXPECT_EQ(rows[i].ends_with(" UTC"), expected[i].ends_with("sistema, ")) << rows[i];
    }
    const auto shown = display().lastSnapshot(window);
    ASSERT_TRUE(shown);
    std::vector<std::string> headings;
    for (const auto& column : shown->controls.at(kControlList - 1).columns)
        headings.push_back(column.heading);
    // Headings are held in the program's own code page, so the accented one is converted from this
    // file's UTF-8 before the comparison. The others are plain ASCII and are the same in both.
    EXPECT_EQ(headings,
        (std::vector<std::string> { "Control", "Etiqueta", "Grupo", "Respuesta", rt::fromUtf8("Último cambio") }));
    // The window belongs to the thread that was started, not to the test's.
    EXPECT_EQ(shown->thread, thread);
    EXPECT_EQ(shown->controls.at(kGroupEntry - 1).value, "CON");

    display().click(window, kClose);
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
}

// The groups there are are offered beside the group's field; an answer for
// a group nobody is in is saved only once the person says yes.
TEST_P(DolkiWindows, Wam045OffersTheGroupsAndAsksBeforeSavingForAnEmptyOne)
{
    // Added before the window opens so that its drop-down list offers the group. It sorts after
    // ADM, CON and INV, which makes it the fourth row chosen below.
    ASSERT_TRUE(testsupport::succeeded(dolki::addGroup(dolki::Actor::program(), "VAC", "Nadie")));
    const long thread = start("admin", runWam045, "TEST:WAM045");
    const uint64_t window = display().waitForWindow("WAM045$WINDOW", 30s);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(rowTexts(window, kGroupList),
        (std::vector<std::string> { "ADM Administración", "CON Consultas", "INV Invitados", "VAC Nadie" }));

    // Counted before the event is sent. Counted afterwards, the redraw might already be included,
    // and the wait would look for one more that does not come.
    std::size_t shown = display().snapshotCount(window);
    // The fourth row chosen in the drop-down list.
    rt::Event chosen;
    chosen.event = rt::EVENT::Accepted;
    chosen.control = kGroupList;
    chosen.choice = 4;
    ASSERT_TRUE(display().deliver(window, chosen));
    ASSERT_TRUE(rttest::waitUntil([&] {
        const auto last = display().lastSnapshot(window);
        return last && last->controls.at(kGroupEntry - 1).value == "VAC";
    })) << "the group chosen is the one edited";
    ASSERT_TRUE(display().waitForSnapshot(window, shown, 30s));

    // The reply is set before the click, because the question comes up on the window's thread and
    // the test has no turn in between to give one.
    display().answer(rt::BUTTON::No);
    display().selectRow(window, kControlList, 3);
    // Typed without Enter, which would save as well; the click is then the one save, and it raises
    // exactly one question.
    display().type(window, kAnswerEntry, "1D");
    display().click(window, kSave);
    ASSERT_TRUE(display().waitForQuestions(1, 30s));
    EXPECT_NE(rt::toUtf8(display().questions().back().text).find("Nadie pertenece al grupo \"VAC\""), std::string::npos)
        << rt::toUtf8(display().questions().back().text);
    // Once the window has taken the next event, the refused save is over.
    shown = display().snapshotCount(window);
    display().selectRow(window, kControlList, 3);
    ASSERT_TRUE(display().waitForSnapshot(window, shown, 30s));
    // The outer value() unwraps a read that succeeded, and the inner optional tells whether the
    // group has an answer. No answer is thus kept apart from a failed read.
    EXPECT_FALSE(dolki::controlAnswer(kApp, kTree, "?Button7", "VAC").value().has_value()) << "answered no";

    display().answer(rt::BUTTON::Yes);
    display().type(window, kAnswerEntry, "1D");
    display().click(window, kSave);
    ASSERT_TRUE(display().waitForQuestions(2, 30s));
    ASSERT_TRUE(rttest::waitUntil([] { return dolki::controlAnswer(kApp, kTree, "?Button7", "VAC").value() == "1D"; }));
    // Two blanks are what LEERSCC gives when nothing is configured. Its answers are two characters
    // wide, so a saved "1" reads back as "1 ".
    EXPECT_EQ(LEERSCC(kApp, kTree, "?Button7", "CON"), "  ") << "another group's answer unchanged";

    display().closeWindow(window);
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
}

TEST_P(DolkiWindows, Wam045SavesAnAnswerThatLeerSccThenGives)
{
    // The starting point matters for the audit check below: with no earlier answer, the record's
    // old value must be empty.
    ASSERT_EQ(LEERSCC(kApp, kTree, "?Button7", "CON"), "  ");
    const long thread = start("admin", runWam045, "TEST:WAM045");
    const uint64_t window = display().waitForWindow("WAM045$WINDOW", 30s);
    ASSERT_NE(window, 0u);

    display().selectRow(window, kControlList, 3);
    display().enterText(window, kAnswerEntry, "1D");
    display().click(window, kSave);
    ASSERT_TRUE(rttest::waitUntil([] { return dolki::controlAnswer(kApp, kTree, "?Button7", "CON").value() == "1D"; }));
    EXPECT_EQ(LEERSCC(kApp, kTree, "?Button7", "CON"), "1D");
    // The list is redrawn after the store is written, so it needs a wait of its own. Row 3 of the
    // window is at(2) here.
    ASSERT_TRUE(rttest::waitUntil([&] {
        return rowTexts(window, kControlList).at(2).starts_with("?Button7 | Expandir Todo | CON | \"1D\" | admin, ");
    }));
    // Other groups keep their own answer.
    EXPECT_EQ(LEERSCC(kApp, kTree, "?Button7", "ADM"), "  ");
    // One record, in the name of the one logged in, with the answer before and after.
    const std::string records = "SELECT count(*) FROM dolki_audit WHERE action LIKE 'respuesta.%' AND actor = 'admin'";
    EXPECT_EQ(db->value(records), "1");
    // The control is recorded in capitals, "?BUTTON7", although the window shows "?Button7". The
    // old value is an empty string and not NULL, since in SQL joining a NULL with || would make
    // the whole result NULL.
    EXPECT_EQ(db->value("SELECT control || '|' || grp || '|' || old_value || '|' || new_value FROM dolki_audit"
                        " WHERE action = 'respuesta.guardar' AND actor = 'admin'"),
        "?BUTTON7|CON||1D");

    // A blank answer removes it again.
    display().enterText(window, kAnswerEntry, "");
    display().click(window, kSave);
    ASSERT_TRUE(
        rttest::waitUntil([] { return !dolki::controlAnswer(kApp, kTree, "?Button7", "CON").value().has_value(); }));
    // The question belongs to groups nobody is in, so neither the save nor the removal for CON may
    // ask anything.
    EXPECT_EQ(display().questions().size(), 0u);
    EXPECT_EQ(db->value(records), "2");
    EXPECT_EQ(
        db->value("SELECT old_value FROM dolki_audit WHERE action = 'respuesta.quitar' AND actor = 'admin'"), "1D");

    display().closeWindow(window);
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
}

TEST_P(DolkiWindows, AnswersSavedInWam045ShapeTheNextTreeWindow)
{
    const long editor = start("admin", runWam045, "TEST:WAM045");
    const uint64_t window = display().waitForWindow("WAM045$WINDOW", 30s);
    ASSERT_NE(window, 0u);
    display().selectRow(window, kControlList, 3); // ?Button7, "&Expandir Todo"
    display().enterText(window, kAnswerEntry, "1D");
    display().click(window, kSave);
    // Waiting for the first answer to be stored before choosing the next row keeps the second
    // entry from overtaking the first save.
    ASSERT_TRUE(rttest::waitUntil([] { return LEERSCC(kApp, kTree, "?Button7", "CON") == "1D"; }));
    display().selectRow(window, kControlList, 5); // ?Button8, "Contraer Todo"
    display().enterText(window, kAnswerEntry, "1");
    display().click(window, kSave);
    ASSERT_TRUE(rttest::waitUntil([] { return LEERSCC(kApp, kTree, "?Button8", "CON") == "1 "; }));
    display().click(window, kClose);
    // The tree window applies the answers while it sets itself up, so the editor is finished and
    // both answers are stored before the tree starts.
    ASSERT_TRUE(rt::waitForThread(editor, 30s));

    // The next tree window of a user of that group disables one and hides the other.
    WAM::Grupo.set("CON");
    const long tree = start("consultas", TreeApp, "QURVO:TREEAPP");
    const uint64_t treeWindow = display().waitForWindow(qurvo::kTreeStructure, 30s);
    ASSERT_NE(treeWindow, 0u);
    // Set-up ends with notification 1 to the host; by then the answers are applied.
    const std::string setUpDone = std::to_string(tree) + " NOTIFY 1 to=1";
    ASSERT_TRUE(rttest::waitUntil([&] { return traced(setUpDone); }));
    const auto shown = display().lastSnapshot(treeWindow);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->controls.size(), 10u);
    const auto& expandAll = shown->controls.at(qurvo::Control::Button7 - 1);
    const auto& collapseAll = shown->controls.at(qurvo::Control::Button8 - 1);
    // "1D" leaves a control visible but disabled, while "1 " hides it. The two buttons were given
    // one of each.
    EXPECT_TRUE(expandAll.disabled);
    EXPECT_FALSE(expandAll.hidden);
    EXPECT_TRUE(collapseAll.hidden);
    display().closeWindow(treeWindow);
    ASSERT_TRUE(rt::waitForThread(tree, 30s));
}

TEST_P(DolkiWindows, Wam045WithoutAProcedureSaysSoAndOpensNothing)
{
    WAM::Proceso.set("");
    const long thread = start("admin", runWam045, "TEST:WAM045");
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
    ASSERT_EQ(display().questions().size(), 1u);
    EXPECT_NE(rt::toUtf8(display().questions()[0].text).find("No se indicó la ventana"), std::string::npos);
    EXPECT_EQ(display().findWindow("WAM045$WINDOW"), 0u);
}

// Rows count from one, and row 0 means that no row is chosen. says is the part of the message that
// tells this refusal from the others.
struct BadInputCase {
    const char* name;
    long row;
    const char* group;
    const char* answer;
    const char* says; // part of the message
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

class Wam045BadInput : public DolkiWindowsBase, public ::testing::WithParamInterface<std::tuple<Store, BadInputCase>> {
protected:
    void SetUp() override { setUpOn(std::get<0>(GetParam())); }
};

TEST_P(Wam045BadInput, IsRefusedWithAMessageAndChangesNothing)
{
    const auto& c = std::get<1>(GetParam());
    const long thread = start("admin", runWam045, "TEST:WAM045");
    const uint64_t window = display().waitForWindow("WAM045$WINDOW", 30s);
    ASSERT_NE(window, 0u);

    if (c.row)
        display().selectRow(window, kControlList, c.row);
    display().enterText(window, kGroupEntry, c.group);
    // Typed, then "&Guardar" clicked: Enter in the answer would save it too.
    display().type(window, kAnswerEntry, c.answer);
    display().click(window, kSave);
    ASSERT_TRUE(display().waitForQuestions(1, 30s));
    const auto question = rt::toUtf8(display().questions().at(0).text);
    EXPECT_NE(question.find(c.says), std::string::npos) << question;

    display().click(window, kClose);
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
    // Counted again after the thread has ended, so that a second message on closing would be
    // noticed too.
    EXPECT_EQ(display().questions().size(), 1u);
    EXPECT_EQ(dolki::controlAnswer(kApp, kTree, "?Button1", "CON").value(), "1D");
    EXPECT_FALSE(dolki::controlAnswer(kApp, kTree, "?Button7", "CON").value().has_value());
    // The case without a group must not leave an answer stored under an empty group name either.
    EXPECT_FALSE(dolki::controlAnswer(kApp, kTree, "?Button7", "").value().has_value());
    EXPECT_EQ(db->value("SELECT count(*) FROM dolki_audit WHERE actor = 'admin'"), "0") << "a refused save writes none";
}

INSTANTIATE_TEST_SUITE_P(Table, Wam045BadInput,
    ::testing::Combine(testsupport::kBothStores,
        ::testing::Values(BadInputCase { "NoControlChosen", 0, "CON", "1D", "Elija en la lista" },
            BadInputCase { "NoGroup", 3, "", "1D", "Indique el grupo" },
            BadInputCase { "FirstLetterNotAnAction", 3, "CON", "XD", "\"XD\" no es válida" })),
    [](const auto& info) {
        // GoogleTest wants names that are unique and made of letters, digits and underscores, so
        // the store is added to the case: NoGroup on SQLite becomes NoGroup_Sqlite.
        return std::string(std::get<1>(info.param).name)
            + (std::get<0>(info.param) == Store::Sqlite ? "_Sqlite" : "_Postgres");
    });

TEST_P(DolkiWindows, TraerTfListsTheTreeWindowsTranslatableTexts)
{
    const long thread = start("admin", runTraerTf, "TEST:TRAERTF");
    const uint64_t window = display().waitForWindow("TRAERTF$WINDOW", 30s);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(traced(
        "CALL DOLKI:O_TRAERTF key=\"Qurvo_TreeApp\" app=\"SISDOC\"[12] module=\"qurvO\" proc=\"Qurvo:TreeApp\""));

    const auto rows = rowTexts(window, 2);
    for (const char* text :
        { "?Button1 texto: Definidos por Usuario", "?Button7 texto: &Expandir Todo", "?loc:find ayuda: Buscar",
            "?loc:exact ayuda: Buscar Exactamente", "?List1 columna: Nombre del Procedimiento",
            "?Button4 nombre: Ocultar árbol", "Ventana nombre: Sistema de Documentación" }) {
        EXPECT_NE(std::find(rows.begin(), rows.end(), text), rows.end()) << text;
    }
    // One row per text the declaration holds, no more.
    const auto& decl = qurvo::treeWindowDecl();
    // Each comparison adds 1 when the text is there and 0 when it is empty. A control with a
    // caption and a tooltip but neither of the other two texts thus adds 2.
    std::size_t texts = !decl.title.empty() + !decl.accessibleName.empty();
    for (const auto& c : decl.controls)
        texts += !c.text.empty() + !c.tooltip.empty() + !c.statusText.empty() + !c.accessibleName.empty();
    EXPECT_GE(rows.size(), texts);
    // The sum looks at four fields of each control and not at list columns, such as the one of
    // ?List1 expected above, so the upper bound leaves room for two more rows.
    EXPECT_LE(rows.size(), texts + 2);

    display().click(window, 3);
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
}

TEST_P(DolkiWindows, TraerTfForAnUnknownWindowSaysSo)
{
    // Set before start() because the thread reads it. The message must name both the window asked
    // for and this module.
    g_module = "OTRO";
    const long thread = start("admin", runTraerTf, "TEST:TRAERTF");
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
    ASSERT_EQ(display().questions().size(), 1u);
    EXPECT_NE(
        rt::toUtf8(display().questions()[0].text).find("No se conoce la ventana de Qurvo:TreeApp del módulo OTRO"),
        std::string::npos);
    EXPECT_EQ(display().findWindow("TRAERTF$WINDOW"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Stores, DolkiWindows, testsupport::kBothStores, testsupport::storeName);

}

namespace {

// Control numbers of the O_TRAERTF window.
constexpr int kTextList = 2;
constexpr int kToolClose = 3;
constexpr int kTranslationEntry = 5;
constexpr int kToolSave = 6;

// The English session's catalogues: the system's, and the user's own in a
// folder of the test's. The translations are no part of the database: one
// store serves.
class TranslatorTool : public DolkiWindowsBase {
protected:
    void SetUp() override
    {
        setUpOn(Store::Sqlite);
        ASSERT_TRUE(TranslatorClass::ChooseLanguage({ "en", QURVO_TRANSLATIONS, m_user.path().string() }));
    }
    void TearDown() override
    {
        // The language outlives the fixture, and other tests here expect Spanish texts, so the
        // default is put back before the base class tears down.
        TranslatorClass::ChooseLanguage({});
        DolkiWindowsBase::TearDown();
    }
    // Opens the tree as admin and waits until its set-up is done.
    std::pair<long, uint64_t> openTree()
    {
        // A test may open the tree twice, and the display may still list the earlier window.
        // Waiting for the number to grow beyond this one makes back() the new window. EXPECT is
        // used since ASSERT cannot stand in a function that returns a value.
        const std::size_t before = display().windows().size();
        const long tree = start("admin", TreeApp, "QURVO:TREEAPP");
        const std::string setUpDone = std::to_string(tree) + " NOTIFY 1 to=1";
        EXPECT_TRUE(rttest::waitUntil([&] { return traced(setUpDone) && display().windows().size() > before; }));
        return { tree, display().windows().back() };
    }
    static std::string controlText(uint64_t window, int control)
    {
        return rt::toUtf8(display().lastSnapshot(window)->controls.at(control - 1).text);
    }
    // Gives the row as selectRow wants it, counted from one: a match in the first row gives 1, and
    // 0 means that no row begins with the text.
    static long rowWith(uint64_t window, const std::string& start)
    {
        const auto rows = rowTexts(window, kTextList);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].rfind(start, 0) == 0)
                return static_cast<long>(i + 1);
        }
        return 0;
    }
    TempFolder m_user;
};

TEST_F(TranslatorTool, ShowsEachTextBesideItsTranslationAndTheSavedOneIsWhatTheNextTreeShows)
{
    WAM::Grupo.set("ADM");
    auto [tree, treeWindow] = openTree();
    ASSERT_NE(treeWindow, 0u);
    EXPECT_EQ(controlText(treeWindow, qurvo::Control::Button1), "User Defined");

    // Alt+F11 in the tree window: the tool opens on the tree's own thread.
    ASSERT_TRUE(display().pressKey(treeWindow, rt::KEY::AltF11));
    const uint64_t tool = display().waitForWindow("TRAERTF$WINDOW", 30s);
    ASSERT_NE(tool, 0u);
    // The tool speaks English too; each system's text stands beside its translation.
    const auto rows = rowTexts(tool, kTextList);
    for (const char* row :
        { "?Button1 text: Definidos por Usuario  »  User Defined", "?Button7 text: &Expandir Todo  »  &Expand All",
            "?loc:exact tooltip: Buscar Exactamente  »  Search exactly",
            "?List1 column tooltip: Nombre del Procedimiento  »  Procedure Name",
            "?List1 row: Propuestas  »  Proposals" }) {
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
    }
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                  [](const std::string& r) { return r.find("row: Propuestas") != std::string::npos; }),
        1)
        << "a text the window shows twice is listed once";

    // Saving with no text chosen says so and writes nothing.
    display().click(tool, kToolSave);
    ASSERT_TRUE(display().waitForQuestions(1, 30s));
    EXPECT_EQ(rt::toUtf8(display().questions().back().text),
        "Choose in the list the text whose translation you want to save.");
    // This is also the state before the first save: the user's catalogue does not exist until a
    // translation is stored.
    EXPECT_FALSE(std::filesystem::exists(TranslatorClass::userCatalogueFile()));

    // Choosing a text puts its translation into the field; an edited one is saved.
    const long button1 = rowWith(tool, "?Button1 text:");
    ASSERT_GT(button1, 0);
    // Counted before the row is chosen, so that the wait is for a snapshot the choice itself
    // causes.
    const std::size_t before = display().snapshotCount(tool);
    display().selectRow(tool, kTextList, button1);
    ASSERT_TRUE(display().waitForSnapshot(tool, before, 30s));
    EXPECT_TRUE(rttest::waitUntil(
        [&] { return display().lastSnapshot(tool)->controls.at(kTranslationEntry - 1).value == "User Defined"; }));
    display().enterText(tool, kTranslationEntry, "Own procedures");
    display().click(tool, kToolSave);
    ASSERT_TRUE(rttest::waitUntil([&] {
        const auto now = rowTexts(tool, kTextList);
        return std::find(now.begin(), now.end(), "?Button1 text: Definidos por Usuario  »  Own procedures")
            != now.end();
    }));
    display().click(tool, kToolClose);
    // The tool runs on the tree's thread, which goes on after the tool closes, so the test waits
    // for the window to go instead of for a thread to end.
    ASSERT_TRUE(rttest::waitUntil([&] { return !display().isOpen(tool); }));

    // The user's own file holds it, for the tree window alone.
    const std::string file = TranslatorClass::userCatalogueFile();
    EXPECT_EQ(file, m_user / "en.po");
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The three lines are looked for as one piece, so context, Spanish text and translation must
    // belong to the same entry.
    EXPECT_NE(
        text.find("msgctxt \"qurvO$qurvo001/P1$WINDOW\"\nmsgid \"Definidos por Usuario\"\nmsgstr \"Own procedures\"\n"),
        std::string::npos)
        << text;

    // The save has its one record in the audit trail: who, where, before and after.
    EXPECT_EQ(db->value("SELECT actor || '|' || proc || '|' || control || '|' || old_value || '|' || new_value"
                        " FROM dolki_audit WHERE action = 'traduccion.guardar'"),
        "admin|Qurvo:TreeApp|?Button1|en: Definidos por Usuario = User Defined|en: Definidos por Usuario = Own "
        "procedures");

    // The tree window still open keeps what it opened with; the next one shows the new text.
    EXPECT_EQ(controlText(treeWindow, qurvo::Control::Button1), "User Defined");
    display().closeWindow(treeWindow);
    ASSERT_TRUE(rt::waitForThread(tree, 30s));
    auto [again, againWindow] = openTree();
    ASSERT_NE(againWindow, 0u);
    EXPECT_EQ(controlText(againWindow, qurvo::Control::Button1), "Own procedures");
    // The user's file holds one text, and the others must still come from the system's catalogue.
    EXPECT_EQ(controlText(againWindow, qurvo::Control::Button7), "&Expand All");
    display().closeWindow(againWindow);
    ASSERT_TRUE(rt::waitForThread(again, 30s));
}

}

namespace {

// A translation whose record cannot be written is not saved, and the person
// is told why.
TEST_F(TranslatorTool, ASaveWhoseRecordCannotBeWrittenChangesNoFile)
{
    // The trigger uses SQLite's RAISE, which fits as this fixture runs on SQLite alone. It is made
    // after set-up, so the demo data is already in place; from then on any insert into the audit
    // table is aborted with the text "disco lleno", which must reach the person in the message.
    ASSERT_EQ(
        db->sql("CREATE TRIGGER full_disk BEFORE INSERT ON dolki_audit BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"),
        "");
    WAM::Grupo.set("ADM");
    auto [tree, treeWindow] = openTree();
    ASSERT_NE(treeWindow, 0u);
    ASSERT_TRUE(display().pressKey(treeWindow, rt::KEY::AltF11));
    const uint64_t tool = display().waitForWindow("TRAERTF$WINDOW", 30s);
    ASSERT_NE(tool, 0u);
    const long button1 = rowWith(tool, "?Button1 text:");
    ASSERT_GT(button1, 0);
    const std::size_t before = display().snapshotCount(tool);
    display().selectRow(tool, kTextList, button1);
    ASSERT_TRUE(display().waitForSnapshot(tool, before, 30s));
    // Counted before the save, so that the wait is for the question this save raises, whatever was
    // asked earlier.
    const std::size_t asked = display().questions().size();
    display().enterText(tool, kTranslationEntry, "Own procedures");
    display().click(tool, kToolSave);
    ASSERT_TRUE(display().waitForQuestions(asked + 1, 30s));
    EXPECT_NE(rt::toUtf8(display().questions().back().text).find("disco lleno"), std::string::npos)
        << rt::toUtf8(display().questions().back().text);
    EXPECT_FALSE(std::filesystem::exists(TranslatorClass::userCatalogueFile()));
    // The tool is closed before the tree window, since it runs on the tree's thread and that
    // thread has to end before tear-down.
    display().click(tool, kToolClose);
    ASSERT_TRUE(rttest::waitUntil([&] { return !display().isOpen(tool); }));
    display().closeWindow(treeWindow);
    ASSERT_TRUE(rt::waitForThread(tree, 30s));
}

}
