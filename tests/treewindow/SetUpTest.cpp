// The tree window's set-up and tear-down, seen from the host's side: what
// the window shows, what it asks the security module, what it tells the
// host frame and what the tree thread holds when TreeApp has returned.

#include "TreeSession.h"
#include "support/RawSqlite.h"

#include "treewindow/TreeWindow.h"
#include "treewindow/TreeWindowLayout.h"

#include "raxo/Raxo.h"
#include "classlib/WindowManager.h"
#include "runtime/Cp1252.h"
#include "runtime/EventQueue.h"
#include "runtime/Properties.h"
#include "runtime/Thread.h"

namespace treetest {
namespace {

using namespace rt::literals;

// Adds nothing to TreeTest but a suite name. A typical test fills a Scenario, opens the tree,
// reads snapshots for what the window shows, then closes it and reads the Outcome and the trace
// for what the tree thread did.
class SetUpTest : public TreeTest { };

// Run through both entries, because they hand back their results differently. A refused tree ends
// by itself, so the test starts it and waits for its end instead of opening and closing a window.
TEST_F(SetUpTest, RefusedUserOpensNothingAndNotifiesNothing)
{
    for (Entry entry : { Entry::WithState, Entry::TreeApp }) {
        SCOPED_TRACE(entry == Entry::TreeApp ? "TreeApp" : "RunTreeApp");
        freshApp();
        Scenario s;
        s.treeRight = false;
        // A caller, a request and a security flag are set although the user is refused: had the
        // set-up gone on past the refusal, the security questions they lead to would show in the
        // trace.
        s.proceso = "Beni:BrwDCM";
        s.request = 2;
        s.flag = "1";
        prepare(s);
        startTree(entry);
        const Outcome out = waitTreeEnd();
        const auto lines = traceLines();
        // Patterns begin with the tree thread's number, so a line that another thread traced
        // cannot satisfy them.
        const std::string t = tid(treeThread);

        EXPECT_TRUE(display().windows().empty()) << "a refused user saw a window";
        EXPECT_EQ(countLines(lines, "NOTIFY"), 0);
        EXPECT_GE(findLine(lines, "^" + t + " CALL DOLKI:O_VERIFI user=\"twuser\" .*proc=\"Qurvo:TreeApp\" -> 0$"), 0);
        EXPECT_EQ(countLines(lines, "Relate:VCO"), 0) << "VCO must be neither opened nor closed";
        EXPECT_EQ(countLines(lines, "DOLKI:LEERSPR|DOLKI:LEERSCC"), 0) << "nothing after the refusal";
        EXPECT_GE(findLine(lines, "^" + t + " CALL WindowManager\\.Kill"), 0) << "Kill still runs";
        // The caller's name has already been overwritten here, refusal or not. The field is
        // compared at its full width: 13 characters of name and 12 blanks make 25.
        EXPECT_EQ(WAM::Proceso.get(), std::string("Qurvo:TreeApp") + std::string(12, ' '));
        EXPECT_EQ(out.globalRequest, 0) << "GlobalRequest is cleared before the right check";
        // GlobalResponse holds what Run answered, not what the thread had.
        const int run = findLine(lines, "^" + t + " CALL WindowManager\\.Run -> (\\d+)$");
        // Stops the test when the line is missing, since the index is used as a subscript just
        // below.
        ASSERT_GE(run, 0);
        const int answered = std::stoi(Pattern("-> (\\d+)$").capture(lines[run]));
        // TreeApp passes the answer of Run on through GlobalResponse. The entry with a state gives
        // it in the response and leaves GlobalResponse at the 0 that was set before the right
        // check.
        if (entry == Entry::TreeApp) {
            EXPECT_EQ(out.globalResponse, answered) << lines[run];
        } else {
            EXPECT_EQ(out.response, answered) << lines[run];
            EXPECT_EQ(out.globalResponse, 0) << "cleared before the right check";
        }
        if (entry == Entry::WithState) {
            EXPECT_EQ(out.qprcRecords, 0) << "no tree is built";
            EXPECT_TRUE(out.ctlNames.empty());
            EXPECT_EQ(out.loc.rights, 0);
            // The state keeps the caller's name, which WAM::Proceso no longer holds by now.
            EXPECT_EQ(out.loc.callerProcess, std::string_view("Beni:BrwDCM"));
        }
    }
}

// Checks the order of the set-up and the tear-down against the trace. The listed steps need not be
// neighbours, so other lines may stand between them; the counts after the loop bound how often the
// security and notice lines occur.
TEST_F(SetUpTest, InitAsksAndOpensInItsOrder)
{
    Scenario s;
    s.flag = "1";
    s.request = 2;
    openTree(s);
    const Outcome out = closeTree();
    const auto lines = traceLines();
    const std::string t = "^" + tid(treeThread) + " ";

    // Each step after the one before it, from the tree thread.
    const std::vector<std::string> steps = {
        t + "CALL ErrorClass\\.SetProcedureName proc=\"Qurvo:TreeApp\"$",
        t + "CALL WindowManager\\.Init -> 0$",
        t + "CALL DOLKI:O_VERIFI user=\"twuser\" app=\"" + app + "\"\\[12\\] proc=\"Qurvo:TreeApp\" -> 1$",
        t + "CALL Relate:VCO\\.Open arg=0",
        t + "CALL WindowManager\\.Open window=",
        t + "CALL DOLKI:LEERSPR app=\"" + app + "\"\\[12\\] proc=\"Qurvo:TreeApp\" -> \"1\"$",
        t + "CALL DOLKI:O_VERIFI .*proc=\"BENI:BRWDCM\"\\[255\\]",
        t + "CALL DOLKI:O_VERIFI .*proc=\"HEVUT:BRWVSV\"\\[255\\]",
        t + "CALL DOLKI:LEERSPR ",
        t + "CALL DOLKI:LEERSCC .*control=\"\\?Button1\" group=\"TWG\"\\[4\\] option=0",
        t + "CALL DOLKI:LEERSCC .*control=\"\\?loc:find\"",
        t + "CALL DOLKI:LEERSCC .*control=\"\\?Button7\"",
        t + "CALL DOLKI:LEERSCC .*control=\"\\?Button4\"",
        t + "CALL DOLKI:LEERSCC .*control=\"\\?Button8\"",
        t + "NOTIFY 1 to=1 param=0$",
        t + "CALL WindowManager\\.Kill",
        t + "CALL Relate:VCO\\.Close arg=0",
        t + "CALL ErrorClass\\.SetProcedureName proc=\"\"$",
        t + "CALL WindowManager\\.Run -> ",
    };
    // Starts one before the first line, so that the first search begins at index 0.
    int at = -1;
    for (const auto& step : steps) {
        // The search starts after the last match, so one line cannot serve two steps. This matters
        // for DOLKI:LEERSPR, which is listed twice: the second, looser pattern would also match
        // the first line.
        const int found = findLine(lines, step, at + 1);
        EXPECT_GT(found, at) << "missing or out of order: " << step;
        // A missing step leaves the position where it was. The steps after it are then still
        // looked for from the last good match, and one gap does not make them all fail.
        if (found > at)
            at = found;
    }
    EXPECT_EQ(countLines(lines, "DOLKI:LEERSPR"), 2);
    // Five steps above name a control each, so a total of five means that no further control was
    // asked about and none was asked about twice.
    EXPECT_EQ(countLines(lines, "DOLKI:LEERSCC"), 5);
    EXPECT_EQ(countLines(lines, "NOTIFY 1 "), 1);
    EXPECT_EQ(out.globalRequest, 0);
    EXPECT_EQ(out.response, ResponseCode::Cancelled) << "closed by the user";
    EXPECT_EQ(out.globalResponse, 0) << "Init clears it; only TreeApp stores the response";
    EXPECT_EQ(out.qprcRecords, 0) << "Kill empties QPRC";
    EXPECT_EQ(out.loc.rights, 1);
    EXPECT_EQ(out.loc.secProc, std::string_view("1"));
    EXPECT_EQ(out.loc.secCtl, std::string_view("1"));
    EXPECT_EQ(out.loc.hideTree, std::string_view("0"));
    // The properties are keyed by control number and property, and are read from the Outcome after
    // the tree has closed. The keys with 0 name no control of the list.
    EXPECT_EQ(out.props.at({ List1, qurvo::TreeProp::Prop7CFD }), 10);
    EXPECT_EQ(out.props.at({ 0, qurvo::TreeProp::Prop7C86 }), 0);
}

// The comparison is exact: a small 's' gives no title, just as a blank or 'N' does. The title is
// read while the window is open, the properties after it has closed.
TEST_F(SetUpTest, TitleOnlyWhenElement81IsS)
{
    struct Case {
        char boton81;
        std::string title;
        long p7A47;
        long p7A48;
    };
    const Case cases[] = {
        { 'S', std::string("Sistema de Documentación"_cp), 19, 16 },
        { 's', "", 0, 0 },
        { ' ', "", 0, 0 },
        { 'N', "", 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("GLO:Boton[81]='") + c.boton81 + "'");
        freshApp();
        Scenario s;
        s.boton81 = c.boton81;
        openTree(s);
        EXPECT_EQ(snapshot().title, c.title);
        const Outcome out = closeTree();
        EXPECT_EQ(out.props.at({ 0, qurvo::TreeProp::Prop7A47 }), c.p7A47);
        EXPECT_EQ(out.props.at({ 0, qurvo::TreeProp::Prop7A48 }), c.p7A48);
        EXPECT_EQ(out.props.at({ 0, qurvo::TreeProp::Prop7C86 }), 0) << "set to 0 either way";
    }
}

// Opens with a default Scenario. The picture is checked while the window is open, and the row and
// thread in the state after closeTree.
TEST_F(SetUpTest, TreeOpensCollapsedOnTheRootAlone)
{
    openTree(Scenario {});
    const auto snap = snapshot();
    EXPECT_FALSE(snap.hidden);
    EXPECT_EQ(levels(snap), kCollapsed);
    // The root is the first row. at() throws on an empty list, so a tree without rows fails here
    // instead of being read out of bounds.
    EXPECT_EQ(control(snap, List1).rows.at(0).text, std::string("Sistema de Documentación"_cp));
    EXPECT_EQ(control(snap, locFind).value, "") << "loc:find starts blank";
    EXPECT_FALSE(control(snap, locExact).checked) << "loc:exact starts at 0";
    const auto alerted = snap.alertKeys;
    EXPECT_NE(std::find(alerted.begin(), alerted.end(), rt::KEY::AltF11), alerted.end());
    EXPECT_NE(std::find(alerted.begin(), alerted.end(), rt::KEY::AltF12), alerted.end());
    const Outcome out = closeTree();
    EXPECT_EQ(out.loc.row, 1) << "CollapseAll leaves row 1 current";
    EXPECT_EQ(out.loc.thread, 0);
}

// Takes the window's declaration away before the start. The tree must then report one error on its
// own thread and end without a window, a security question or a notice.
TEST_F(SetUpTest, MissingDeclarationIsReportedAndNothingRuns)
{
    qurvo::unregisterTreeWindowResource();
    prepare(Scenario {});
    startTree(Entry::TreeApp);
    const Outcome out = waitTreeEnd();
    // Registered again as soon as the tree has ended and before the first check, so a failing
    // check cannot leave the declaration missing for the tests that follow.
    qurvo::registerTreeWindowResource();
    const auto lines = traceLines();
    const std::string t = "^" + tid(treeThread) + " ";
    EXPECT_GE(findLine(lines,
                  t
                      + "ERROR code=\\d+ .*text=\"No se encontró la ventana P1\\$WINDOW del recurso "
                        "qurvO\\$qurvo001\\.\"$"),
        0);
    EXPECT_TRUE(display().windows().empty());
    EXPECT_EQ(countLines(lines, "DOLKI:|NOTIFY|WindowManager"), 0) << "no manager runs on nothing";
    EXPECT_EQ(out.globalResponse, 0);
}

// Runs two trees at once and changes each in a different way: the first is expanded, the second
// gets a row selected. Neither change may appear in the other.
TEST_F(SetUpTest, TwoCallsHaveTwoStates)
{
    prepare(Scenario {});
    const long first = startTree(Entry::TreeApp);
    const long second = startTree(Entry::TreeApp);
    // One notice is awaited for each tree. Which of the two threads sends first is not fixed, so
    // the notices are not matched to a thread here.
    ASSERT_TRUE(waitNotify(1).has_value());
    ASSERT_TRUE(waitNotify(1).has_value());
    // The windows may open in either order, so each is found by the thread in its last snapshot
    // and not by its place in the list.
    std::map<long, uint64_t> byThread;
    for (uint64_t w : display().openWindows())
        byThread[display().lastSnapshot(w)->thread] = w;
    // Both windows must be there under different threads, or the lookups by thread below would
    // throw.
    ASSERT_EQ(byThread.size(), 2u);
    const uint64_t one = byThread.at(first);
    const uint64_t two = byThread.at(second);

    // waitSnapshot is given no window, so the fixture's current window is switched before each of
    // the two waits.
    window = one;
    display().click(one, Button7);
    waitSnapshot([&](const rt::WindowSnapshot& w) { return levels(w) == kExpanded; }, "the first tree expanded");
    window = two;
    display().selectRow(two, List1, 3);
    waitSnapshot([&](const rt::WindowSnapshot& w) { return control(w, locFind).value == "Documentación"_cp; },
        "the second tree's search text");
    // Each tree is checked for the change made to the other: the second is still collapsed after
    // the first was expanded, and the first has no search text after a row was selected in the
    // second.
    EXPECT_EQ(levels(*display().lastSnapshot(two)), kCollapsed);
    EXPECT_EQ(control(*display().lastSnapshot(one), locFind).value, "");

    display().closeWindow(one);
    ASSERT_TRUE(rt::waitForThread(first, kWait));
    EXPECT_TRUE(display().isOpen(two)) << "closing one tree leaves the other";
    EXPECT_TRUE(rt::isRunning(second));
    treeThread = second; // TearDown closes it
}

// What ?Button7 (control 8) shows for each answer LEERSCC gives it.
TEST_F(SetUpTest, ControlAnswerHidesOrDisables)
{
    enum class Shows { Normal, Disabled, Hidden };
    struct Case {
        std::string answer;
        uint8_t request;
        Shows shows;
    };
    // A first character '1' restricts at the requests tried: 'D' or 'd' after it disables,
    // anything else hides, and so does "1" alone. A '2' counts at request 2 alone, where a blank
    // after it changes nothing and another letter disables, so "2X" disables where "1X" hides.
    // With '0', '3' or a blank in front the control stays normal.
    const Case cases[] = {
        { "1d", 0, Shows::Disabled },
        { "1D", 2, Shows::Disabled },
        { "1X", 0, Shows::Hidden },
        { "1 ", 2, Shows::Hidden },
        { "1", 0, Shows::Hidden },
        { "2D", 2, Shows::Disabled },
        { "2d", 2, Shows::Disabled },
        { "2X", 2, Shows::Disabled },
        { "2D", 1, Shows::Normal },
        { "2D", 0, Shows::Normal },
        { "2D", 3, Shows::Normal },
        { "2 ", 2, Shows::Normal },
        { "3D", 2, Shows::Normal },
        { "0D", 2, Shows::Normal },
        { "  ", 2, Shows::Normal },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("answer \"" + c.answer + "\" request " + std::to_string(c.request));
        freshApp();
        Scenario s;
        s.flag = "1";
        s.request = c.request;
        s.answers = { { "?Button7", c.answer } };
        openTree(s);
        const auto snap = snapshot();
        const auto& b7 = control(snap, Button7);
        EXPECT_EQ(b7.disabled, c.shows == Shows::Disabled);
        EXPECT_EQ(b7.hidden, c.shows == Shows::Hidden);
        // The other secured controls were given no answer in this scenario, so a restriction on
        // one of them would mean that the answer for ?Button7 had spread.
        for (int other : { Button1, locFind, Button4, Button8 }) {
            EXPECT_FALSE(control(snap, other).hidden) << "control " << other;
            EXPECT_FALSE(control(snap, other).disabled) << "control " << other;
        }
        const Outcome out = closeTree();
        // The names of the five secured controls are kept whatever the answer was, including when
        // the control was hidden.
        EXPECT_EQ(out.ctlNames, kFiveNames);
    }
}

// Gives the five secured controls different answers at the same time, and restricting answers to
// five controls that are not secured, to show that each answer reaches its own control.
TEST_F(SetUpTest, EachSecuredControlTakesItsOwnAnswer)
{
    Scenario s;
    s.flag = "1";
    // Request 2 is needed for ?Button7: its answer "2D" would leave the control normal at request
    // 0, 1 or 3.
    s.request = 2;
    s.answers = { { "?Button1", "1D" }, { "?loc:find", "1 " }, { "?Button7", "2D" }, { "?Button4", "1X" },
        { "?Button8", "1d" },
        // Not securable: never asked about, never touched.
        { "?List1", "1 " }, { "?List2", "1D" }, { "?loc:exact", "1 " }, { "?Sheet1", "1 " }, { "?Tab1", "1 " } };
    openTree(s);
    const auto snap = snapshot();
    struct Want {
        int control;
        bool disabled;
        bool hidden;
    };
    // Follows from the answers above: "1D", "2D" and "1d" disable ?Button1, ?Button7 and ?Button8,
    // while "1 " and "1X" hide ?loc:find and ?Button4. The rest stay as they were despite their
    // answers.
    const Want wants[] = { { Button1, true, false }, { List1, false, false }, { Sheet1, false, false },
        { Tab1, false, false }, { locExact, false, false }, { locFind, false, true }, { List2, false, false },
        { Button7, true, false }, { Button4, false, true }, { Button8, true, false } };
    for (const auto& w : wants) {
        EXPECT_EQ(control(snap, w.control).disabled, w.disabled) << "control " << w.control;
        EXPECT_EQ(control(snap, w.control).hidden, w.hidden) << "control " << w.control;
    }
    const Outcome out = closeTree();
    const auto lines = traceLines();
    std::vector<std::string> asked;
    // The group captures the control's name, so the questions can be collected in the order they
    // were traced.
    const Pattern leerscc("DOLKI:LEERSCC .*control=\"([^\"]*)\"");
    for (const auto& line : lines) {
        if (auto m = leerscc.find(line))
            asked.push_back((*m)[1]);
    }
    // Comparing the whole list checks three things at once: the order of the questions, that none
    // is repeated, and that the controls that cannot be secured were not asked about.
    EXPECT_EQ(asked, kFiveNames);
    EXPECT_EQ(out.ctlNames, kFiveNames);
    EXPECT_EQ(out.cmpRecords, 0);
}

TEST_F(SetUpTest, WithoutControlSecurityNothingIsAskedButTheNamesAreKept)
{
    // Control security is on for the flag "1". A different digit, a blank and an empty flag all
    // count as off, as "0" does.
    for (const std::string flag : { "0", " ", "2", "" }) {
        SCOPED_TRACE("flag \"" + flag + "\"");
        freshApp();
        Scenario s;
        s.flag = flag;
        s.request = 2;
        s.procedures = {}; // would empty the tree, were the filter on
        // At request 2 these answers would disable, hide and disable their controls, so the test
        // would notice if they were applied.
        s.answers = { { "?Button1", "1D" }, { "?Button7", "1 " }, { "?Button4", "2D" } };
        openTree(s);
        const auto snap = snapshot();
        // Control numbers run from 1 to Count without a gap, so this covers the whole window and
        // not just the secured controls.
        for (int c = 1; c <= qurvo::Control::Count; ++c) {
            EXPECT_FALSE(control(snap, c).hidden) << "control " << c;
            EXPECT_FALSE(control(snap, c).disabled) << "control " << c;
        }
        EXPECT_EQ(control(snap, List1).rows.size(), 18u) << "no rights filter: every row";
        const Outcome out = closeTree();
        const auto lines = traceLines();
        EXPECT_EQ(countLines(lines, "DOLKI:LEERSCC"), 0);
        // With the filter on, a right is asked for the procedures of the tree as well. A single
        // question therefore shows that the filter did not run.
        EXPECT_EQ(countLines(lines, "DOLKI:O_VERIFI"), 1) << "only the window's own right";
        EXPECT_EQ(out.ctlNames, kFiveNames);
        EXPECT_EQ(out.cmpRecords, 0);
    }
}

// Security tables that cannot be read give the user the least: the rights
// filter on and every secured control hidden, although the tables as
// written would leave both off.
TEST_F(SetUpTest, UnreadableSecurityTablesShowTheLeast)
{
    // Rows are compared by their texts in order, so two trees are equal here when they list the
    // same rows.
    auto rowTexts = [this](const rt::WindowSnapshot& snap) {
        std::vector<std::string> texts;
        for (const auto& row : control(snap, List1).rows)
            texts.push_back(row.text);
        return texts;
    };
    // The first opening reads sound tables with the filter on. Its rows are the reference for the
    // second opening, where the tables cannot be read.
    Scenario s;
    s.flag = "1";
    s.procedures = { "BENI:BRWDCM", "WIFTA:BRWPRO" };
    openTree(s);
    const auto filteredRows = rowTexts(snapshot());
    closeTree();
    // The filter must really have removed rows. With all 18 left, the comparison further down
    // could not tell a filtered tree from an unfiltered one.
    ASSERT_LT(filteredRows.size(), 18u);

    freshApp();
    s.flag = "0";
    // Prepared and started in separate steps, because the tables must be spoiled after the
    // scenario has been prepared and before the tree reads them.
    prepare(s);
    const std::string db = raxo::databasePath();
    // The tables are renamed, which keeps their rows, and views take their names. SQLite accepts a
    // view on a table that does not exist and fails when the view is read, so the tree meets a
    // read error and not an empty result.
    ASSERT_EQ(testsupport::rawSql(db,
                  "ALTER TABLE dolki_procedure_flags RENAME TO flags_kept;"
                  "ALTER TABLE dolki_control_answers RENAME TO answers_kept;"
                  "CREATE VIEW dolki_procedure_flags AS SELECT app, proc, flag FROM gone;"
                  "CREATE VIEW dolki_control_answers AS SELECT app, proc, control, grp, answer FROM gone;"),
        "");
    ASSERT_NE(startTree(), 0);
    window = display().waitForWindow(qurvo::kTreeStructure, kWait);
    ASSERT_NE(window, 0u);
    // The notice comes after the controls have been asked about, as the order test shows, so the
    // picture is taken once the security has been read.
    ASSERT_TRUE(waitNotify(1).has_value());
    const auto snap = snapshot();
    EXPECT_EQ(rowTexts(snap), filteredRows);
    for (int secured : { Button1, locFind, Button7, Button4, Button8 })
        EXPECT_TRUE(control(snap, secured).hidden) << "control " << secured;
    closeTree();
    const auto lines = traceLines();
    // Each failed read answers "1": for a procedure flag that turns the filter on, and for a
    // control, with no 'D' after it, it hides. Two flags and five controls make the seven errors
    // counted below.
    EXPECT_EQ(countLines(lines, "DOLKI:LEERSPR .* -> \"1\""), 2);
    EXPECT_EQ(countLines(lines, "DOLKI:LEERSCC .* -> \"1\""), 5);
    EXPECT_EQ(countLines(lines, " ERROR code=12 text=\"No se pudo leer la seguridad"), 7);

    // The views go first because they hold the names the tables take back.
    EXPECT_EQ(testsupport::rawSql(db,
                  "DROP VIEW dolki_procedure_flags; DROP VIEW dolki_control_answers;"
                  "ALTER TABLE flags_kept RENAME TO dolki_procedure_flags;"
                  "ALTER TABLE answers_kept RENAME TO dolki_control_answers;"),
        "");
}

TEST_F(SetUpTest, ReopensAtTheCallersProcedure)
{
    struct Case {
        std::string proceso;
        std::vector<std::string> procedures; // granted, with the filter on
        long selected;                       // 0: the tree stays collapsed
        std::string_view text;               // of the selected row
    };
    // The name is matched without regard to case, but as a whole: "Beni:BrwDC" selects nothing.
    // The row number counts the rows left after the filter, so with two procedures granted
    // "Lonaw:BrwAPL" is row 6.
    const Case cases[] = {
        { "Beni:BrwDCM", kAllProcedures, 3, "Documentación"_cp },
        { "BENI:BRWDCM", kAllProcedures, 3, "Documentación"_cp },
        { "beni:brwdcm", kAllProcedures, 3, "Documentación"_cp },
        { "bEnI:bRwDcM", kAllProcedures, 3, "Documentación"_cp }, { "Wifta:BrwPRO", kAllProcedures, 13, "Clientes" },
        { "Hevut:BrwVSV", kAllProcedures, 18, "Variables Generales de Usuario" },
        // Root, Procesos, Consultas, SlcAPL, Registro, BrwAPL, Administración.
        { "Lonaw:BrwAPL", { "LONAW:SLCAPL", "LONAW:BRWAPL" }, 6, "Aplicaciones" },
        { "Qurvo:TreeApp", kAllProcedures, 0, "" }, { "", kAllProcedures, 0, "" },
        { "Beni:BrwDC", kAllProcedures, 0, "" }, { "Beni:BrwDCM", { "WIFTA:BRWPRO" }, 0, "" }, // filtered out by rights
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("WAM:Proceso \"" + c.proceso + "\"");
        freshApp();
        Scenario s;
        s.flag = "1";
        s.proceso = c.proceso;
        s.procedures = c.procedures;
        openTree(s);
        const Outcome out = closeTree();
        // The last picture the display got is the tree as the set-up left it.
        const auto snap = snapshot();
        const auto& list = control(snap, List1);
        const std::vector<long> got = levels(snap);
        ASSERT_FALSE(got.empty());
        // Rows are numbered from 1 and the vector from 0, hence the minus one. A level above 0 is
        // an open row and a negative one is collapsed, so a tree opened at a procedure has no
        // negative level.
        if (c.selected != 0) {
            ASSERT_EQ(list.choice, c.selected);
            EXPECT_EQ(list.rows.at(c.selected - 1).text, c.text);
            for (long level : got)
                EXPECT_GT(level, 0) << "every row open";
        } else {
            EXPECT_EQ(got.front(), -1) << "the root stays collapsed";
            EXPECT_EQ(out.loc.row, 1);
        }
        EXPECT_EQ(WAM::Proceso.get(), std::string("Qurvo:TreeApp") + std::string(12, ' '));
        // The caller's name is kept as it was given, also when it matched in another case or
        // matched no row.
        EXPECT_EQ(out.loc.callerProcess, std::string_view(c.proceso));
    }
}

// Init, then Run with a number and a request, then Kill, on a tree thread
// of its own: the request that reaches the window manager is what counts.
std::vector<std::pair<uint16_t, uint8_t>> g_runs;

// Runs as the body of a started thread and takes no arguments, so its pairs come from g_runs. The
// test fills that before the first start and waits for each thread to end, so the list does not
// change while it is read.
void initRunKill()
{
    qurvo::TreeAppState state;
    if (!qurvo::OpenTreeWindow(state))
        return;
    qurvo::TreeWindow manager(state);
    if (manager.Init() != 0)
        return;
    for (auto [number, request] : g_runs)
        manager.Run(number, request);
    manager.Kill();
}

TEST_F(SetUpTest, RunWithoutActionRightsAsksForViewOnly)
{
    struct Case {
        dolki::Rights rights;
        bool viewOnly;
    };
    // The four rights are added in one byte, and a sum of 0 means view only. 255 + 1 wraps to 0
    // although two rights are set, while 255 + 1 + 1 leaves 1 and the requests pass unchanged.
    const Case cases[] = {
        { { 0, 0, 0, 0 }, true },
        { { 0, 0, 0, 1 }, false },
        { { 0, 1, 0, 0 }, false },
        { { 1, 1, 1, 1 }, false },
        { { 128, 128, 0, 0 }, true }, // BYTE sum: 256 wraps to 0
        { { 255, 1, 0, 0 }, true },
        { { 255, 1, 1, 0 }, false },
    };
    // The numbers differ so that each call has its own trace line. The last pair already asks for
    // 6, the view-only request, and so looks the same with or without rights.
    g_runs = { { 7, 1 }, { 8, 2 }, { 9, 3 }, { 10, 6 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rights " << int(c.rights.a_adi) << "," << int(c.rights.a_mod) << ","
                                          << int(c.rights.a_bor) << "," << int(c.rights.a_veronly));
        freshApp();
        Scenario s;
        s.rights = c.rights;
        prepare(s);
        // Started directly and not through startTree, because the body is initRunKill. The
        // thread's number is stored since the patterns below are built from it.
        treeThread = rt::START("QURVO:TREEAPP", initRunKill, 25000);
        ASSERT_TRUE(rt::waitForThread(treeThread, kWait));
        const auto lines = traceLines();
        for (auto [number, request] : g_runs) {
            // Without rights the request becomes 6 whatever was asked, and the number is passed on
            // as it was.
            const int expected = c.viewOnly ? 6 : request;
            const std::string want = "^" + tid(treeThread) + " CALL WindowManager\\.Run number="
                + std::to_string(number) + " request=" + std::to_string(expected) + " -> 0$";
            EXPECT_GE(findLine(lines, want), 0) << want;
        }
        drainHost();
    }
}

}
}
