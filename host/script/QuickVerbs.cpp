// The steps of a scripted session that use the tree's quick launcher.

#include "ScriptRunner.h"

#include "host/HostSession.h"

#include "protocol/FrameProtocol.h"
#include "qtdisplay/QtDisplay.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <cstdio>
#include <optional>

namespace host {

namespace {

namespace Q = qurvo::QuickControl;

// Null when there is no window, or when the control is not a QTreeWidget; callers test for both in
// one go.
QTreeWidget* hitsOf(const qtdisplay::QtDisplay& display, uint64_t window)
{
    return window ? qobject_cast<QTreeWidget*>(display.controlWidget(window, Q::Hits)) : nullptr;
}

// The column of the procedure with its group, after the star's.
constexpr int kProcedureColumn = Q::StarColumn;
// The three columns follow one another: the star at StarColumn - 1, the procedure at StarColumn,
// the code one further.
constexpr int kCodeColumn = Q::StarColumn + 1;

}

// Matches the structure name that m_windows recorded when the window was shown. It is looked up at
// each use, so a launcher closed and opened again is found under its new number.
uint64_t ScriptRunner::quickWindow() const
{
    const QString structure = QString::fromUtf8(
        qurvo::kQuickLaunchStructure.data(), static_cast<qsizetype>(qurvo::kQuickLaunchStructure.size()));
    for (uint64_t window : m_session.display().windows()) {
        if (m_windows.structureOf(window) == structure)
            return window;
    }
    return 0;
}

bool ScriptRunner::quick(const QString&)
{
    if (!frameKey("Ctrl+K"))
        return false;
    // Waits for the field and not just for the window, since quickType() fails at once when the
    // field is missing.
    return waitFor(
        [this] {
            auto* field = qobject_cast<QLineEdit*>(m_session.display().controlWidget(quickWindow(), Q::Typed));
            return field && field->isVisible();
        },
        "the quick launcher to open");
}

// This step selects nothing itself, so the text goes in at the cursor or over a selection already
// there. It does not wait for the hits; waitQuickRow() does that.
bool ScriptRunner::quickType(const QString& text)
{
    const uint64_t id = quickWindow();
    auto* field = qobject_cast<QLineEdit*>(m_session.display().controlWidget(id, Q::Typed));
    if (!field)
        return fail("the quick launcher is not open");
    field->window()->activateWindow();
    field->setFocus();
    return type(field, text, "the text");
}

bool ScriptRunner::quickKey(const QString& keys)
{
    const uint64_t id = quickWindow();
    QWidget* window = m_session.display().windowWidget(id);
    if (!window)
        return fail("the quick launcher is not open");
    // Read before the keys are pressed, so that a redraw arriving during the key press counts.
    // Keys that close the launcher pass as well, because waitForRedraw() also accepts a closed
    // window.
    const int before = changesOf(id);
    if (!pressKeys(window, keys))
        return false;
    return waitForRedraw(id, before, "the quick launcher to act on " + keys);
}

namespace {

// The star's state is read from the cell's accessible text, where "0" means not pinned and other
// text means pinned.
bool isPinnedRow(const QTreeWidgetItem& row)
{
    return row.data(Q::StarColumn - 1, Qt::AccessibleTextRole).toString() != "0";
}

}

// Prints the rows as they stand, without waiting for a search to settle; a script that needs a
// certain row puts waitQuickRow() first.
bool ScriptRunner::quickRows(const QString&)
{
    QTreeWidget* hits = hitsOf(m_session.display(), quickWindow());
    if (!hits)
        return fail("the quick launcher is not open");
    for (int i = 0; i < hits->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = hits->topLevelItem(i);
        std::fprintf(stdout, "QUICK %s %s | %s\n", isPinnedRow(*row) ? "*" : "-",
            row->text(kProcedureColumn).trimmed().toUtf8().constData(),
            row->text(kCodeColumn).trimmed().toUtf8().constData());
    }
    std::fprintf(stdout, "QUICK ROWS %d\n", hits->topLevelItemCount());
    // Output to a pipe is buffered in blocks; the flush lets a reader see the rows while the
    // session is still running.
    std::fflush(stdout);
    return true;
}

bool ScriptRunner::waitQuickRow(const QString& asked)
{
    // "* TEXT" and "- TEXT", as quick-rows prints them, also wait for the
    // row's star: a pin is acted on by the tree's thread, after whatever
    // the typing before it still had to redraw.
    std::optional<bool> pinned;
    // "* Registro" becomes pinned = true with the text "Registro"; plain "Registro" leaves
    // `pinned` unset and matches a row with or without a star.
    QString text = asked;
    if (text.startsWith("* ") || text.startsWith("- ")) {
        pinned = text.startsWith('*');
        text = text.mid(2);
    }
    return waitFor(
        [this, text, pinned] {
            QTreeWidget* hits = hitsOf(m_session.display(), quickWindow());
            // While the launcher is not open `hits` is null, the loop is skipped and the wait goes
            // on.
            for (int i = 0; hits && i < hits->topLevelItemCount(); ++i) {
                const QTreeWidgetItem& row = *hits->topLevelItem(i);
                // The text need only begin the procedure column, in upper or lower case.
                if (row.text(kProcedureColumn).trimmed().startsWith(text, Qt::CaseInsensitive)
                    && (!pinned || isPinnedRow(row) == *pinned))
                    return true;
            }
            return false;
        },
        "the quick launcher to list \"" + asked + "\"");
}

}
