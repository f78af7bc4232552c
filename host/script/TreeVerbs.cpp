// The steps of a scripted session that act on the tree window.

#include "ScriptRunner.h"
#include "ScriptSteps.h"

#include "host/HostSession.h"

#include "protocol/FrameProtocol.h"
#include "qtdisplay/QtDisplay.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

namespace host {

using namespace steps;

bool ScriptRunner::waitTree(const QString&)
{
    // The condition holds a pointer to the live state, so each time it is asked it sees the tree
    // as it is then, not as it was when the step began.
    const TreeState* trees = &m_session.trees();
    return waitFor(
        [this, trees] {
            QWidget* w = treeWidget();
            // A visible window alone is not enough: the tree running now must also be recorded as
            // opened.
            return w && w->isVisible() && trees->wasOpened(trees->runningTree());
        },
        "the tree window");
}

bool ScriptRunner::waitTreeEnded(const QString&)
{
    const TreeState* trees = &m_session.trees();
    // 0 stands for no running tree, so the step passes at once when none is running.
    return waitFor([trees] { return trees->runningTree() == 0; }, "the tree's thread to end");
}

bool ScriptRunner::waitTreeRefused(const QString&)
{
    const TreeState* trees = &m_session.trees();
    // A refusal counted before the step began is enough.
    return waitFor([trees] { return trees->refusals() > 0; }, "the tree to be refused");
}

bool ScriptRunner::waitHidden(const QString&)
{
    const TreeState* trees = &m_session.trees();
    return waitFor(
        [this, trees] {
            QWidget* w = treeWidget();
            // The widget must still exist: a tree without one does not count as hidden.
            return w && !w->isVisible() && trees->anyHidden();
        },
        "the tree to hide");
}

bool ScriptRunner::waitShown(const QString&)
{
    const TreeState* trees = &m_session.trees();
    return waitFor(
        [this, trees] {
            QWidget* w = treeWidget();
            return w && w->isVisible() && !trees->anyHidden();
        },
        "the tree to be shown");
}

bool ScriptRunner::find(const QString& text)
{
    const uint64_t tree = treeWindow();
    // Without a tree the lookup is skipped, and nullptr goes through widgetOrChild() to the
    // failure below.
    auto* edit = widgetOrChild<QLineEdit>(
        tree ? m_session.display().controlWidget(tree, qurvo::Control::locFind) : nullptr);
    if (!edit)
        return fail("the tree's search field is not there");
    edit->window()->activateWindow();
    edit->setFocus();
    // Selected so that the typing replaces an earlier search.
    edit->selectAll();
    if (!type(edit, text, "the search text"))
        return false;
    QTest::keyClick(edit, Qt::Key_Return);
    // A hit makes the row current; a miss asks whether to search again.
    return waitFor(
        [this, text] {
            // The question is left open for a following "answer" step.
            if (openQuestion())
                return true;
            QAbstractItemView* list = treeList();
            return list && list->currentIndex().data().toString().contains(text, Qt::CaseInsensitive);
        },
        "the search for \"" + text + "\" to find a row or ask");
}

bool ScriptRunner::expand(const QString&) { return pressButton(qurvo::Control::Button7, "Expandir Todo"); }

bool ScriptRunner::collapse(const QString&) { return pressButton(qurvo::Control::Button8, "Contraer Todo"); }

// Waits for the session to record the hiding instead of for a redraw, as a window that disappears
// need not be drawn again.
bool ScriptRunner::hide(const QString&)
{
    return pressButton(qurvo::Control::Button4, "the hide button", [this] { return m_session.trees().anyHidden(); });
}

bool ScriptRunner::pressButton(int control, const QString& name, std::function<bool()> done)
{
    const uint64_t tree = treeWindow();
    auto* button = widgetOrChild<QAbstractButton>(tree ? m_session.display().controlWidget(tree, control) : nullptr);
    if (!button)
        return fail("the button " + name + " is not there");
    if (!button->isEnabled() || !button->isVisible())
        return fail("the button " + name + " cannot be pressed");
    // Read before the click, so a redraw that comes at once still counts: from 4 the wait ends at
    // 5 or more.
    const int before = changesOf(tree);
    QTest::mouseClick(button, Qt::LeftButton);
    if (done)
        return waitFor(std::move(done), "the tree to act on " + name);
    return waitFor([this, tree, before] { return changesOf(tree) > before; }, "the tree to redraw after " + name);
}

bool ScriptRunner::launch(const QString& text)
{
    QAbstractItemView* list = treeList();
    if (!list)
        return fail("the tree list is not there");
    // The whole row must match, case and outer blanks aside: "informes" finds " Informes " but not
    // "Informes 2".
    const QModelIndex found = findRow(
        list->model(), [&](const QString& row) { return row.compare(text, Qt::CaseInsensitive) == 0; });
    if (!found.isValid())
        return fail("no tree row \"" + text + "\"");
    list->scrollTo(found);
    const QRect rect = list->visualRect(found);
    // The search goes through the model, which also holds rows under collapsed parents; those have
    // an empty rectangle. Scrolling comes first because the rectangle is in viewport coordinates.
    if (rect.isEmpty())
        return fail("the tree row \"" + text + "\" is not visible (expand the tree first)");
    const uint64_t tree = treeWindow();
    const int before = changesOf(tree);
    list->window()->activateWindow();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // The tree redraws once the launch has been handled.
    return waitFor(
        [this, tree, before] { return changesOf(tree) > before; }, "the tree to handle the launch of \"" + text + "\"");
}

bool ScriptRunner::rows(const QString&)
{
    QAbstractItemView* list = treeList();
    if (!list)
        return fail("the tree list is not there");
    int count = 0;
    // Depth starts at 1, so a child of a top row prints as "ROW 2" and its text. Rows under
    // collapsed parents are printed too, and an empty tree gives just "ROWS 0".
    walk(list->model(), QModelIndex(), 1, [&](const QModelIndex& index, int depth) {
        out(QString("ROW %1 %2").arg(depth).arg(index.data().toString().trimmed()));
        ++count;
        return true;
    });
    out(QString("ROWS %1").arg(count));
    return true;
}

bool ScriptRunner::key(const QString& keys)
{
    QWidget* window = treeWidget();
    if (!window || !window->isVisible())
        return fail("the tree window is not open");
    return pressKeys(window, keys);
}

}
