// The steps of a scripted session that act on the other windows and answer the questions.

#include "ScriptRunner.h"
#include "ScriptSteps.h"

#include "host/HostSession.h"
#include "host/VisibleTexts.h"

#include "qtdisplay/QtDisplay.h"
#include "runtime/Thread.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace host {

using namespace steps;

bool ScriptRunner::waitQuestion(const QString&)
{
    return waitFor([this] { return openQuestion() != nullptr; }, "a question");
}

bool ScriptRunner::waitWindows(const QString& count)
{
    bool ok = false;
    // "three" or "-1" is refused, while 0 is valid and waits until no runtime window is open.
    const std::size_t n = count.toUInt(&ok);
    if (!ok)
        return fail("\"wait windows\" needs a number");
    return waitFor(
        [this, n] { return m_session.display().windows().size() == n; }, QString::number(n) + " open runtime windows");
}

bool ScriptRunner::waitWindow(const QString& title)
{
    return waitFor(
        [this, title] {
            // Looked up anew each time, since the window may not exist yet when the step starts.
            const uint64_t id = windowTitled(title);
            QWidget* w = id ? m_session.display().windowWidget(id) : nullptr;
            return w && w->isVisible();
        },
        "the window \"" + title + "\"");
}

bool ScriptRunner::waitClosed(const QString& title)
{
    // Gone, and so is the procedure that showed it, unless its thread goes
    // on (a tree's own small window, another window of that thread): what
    // the frame is told next finds the procedure ended, as a person would.
    return waitFor(
        [this, title] {
            if (windowTitled(title) != 0)
                return false;
            // A remembered thread holds the step up only while it runs, is not a tree's and has no
            // other window open. A title that was never shown has no window and no threads, so the
            // step passes at once.
            for (long thread : m_windows.threadsTitled(title)) {
                if (rt::isRunning(thread) && !m_session.trees().isTree(thread) && !hasWindow(thread))
                    return false;
            }
            return true;
        },
        "the window \"" + title + "\" to close");
}

bool ScriptRunner::answer(const QString& which)
{
    QMessageBox* box = openQuestion();
    if (!box)
        return fail("no question is open");
    const QString wanted = which.trimmed().toLower();
    struct Choice {
        const char* word;
        QMessageBox::StandardButton standard;
        QMessageBox::ButtonRole role;
        const char* spanish;
    };
    static const Choice choices[] = {
        { "yes", QMessageBox::Yes, QMessageBox::YesRole, "sí" },
        { "no", QMessageBox::No, QMessageBox::NoRole, "no" },
        { "cancel", QMessageBox::Cancel, QMessageBox::RejectRole, "cancelar" },
        { "ok", QMessageBox::Ok, QMessageBox::AcceptRole, "aceptar" },
    };
    QAbstractButton* button = nullptr;
    // A word outside these four leaves the button unset and ends in the failure below.
    for (const Choice& c : choices) {
        if (wanted != c.word)
            continue;
        // The standard button comes first. A box without it gives nullptr here, and the loop takes
        // the first button that fits by word, Spanish word or role: for "yes", the text "&Sí"
        // becomes "sí" and matches.
        button = box->button(c.standard);
        for (QAbstractButton* b : box->buttons()) {
            if (button)
                break;
            const QString t = plain(b->text());
            if (t == c.word || t == QString::fromUtf8(c.spanish) || box->buttonRole(b) == c.role)
                button = b;
        }
    }
    if (!button)
        return fail("the question has no \"" + which + "\" button");
    QTest::mouseClick(button, Qt::LeftButton);
    // Only the address is compared, so the box may already be destroyed; another question opening
    // in its place also ends the wait.
    return waitFor([this, box] { return openQuestion() != box; }, "the question to close");
}

bool ScriptRunner::closeWindow(const QString& title)
{
    // The tree window has a title only when its setting gives it one.
    const uint64_t id = title == "tree" ? treeWindow() : windowTitled(title);
    QWidget* w = id ? m_session.display().windowWidget(id) : nullptr;
    if (!w)
        return fail("no window \"" + title + "\" is open");
    // Sends the close event that the title bar would, which the window may act on later; hence the
    // wait.
    w->close();
    // The id is followed, not the title, so another window of the same title does not keep the
    // step waiting.
    return waitFor([this, id] { return !isOpen(id); }, "the window \"" + title + "\" to close");
}

bool ScriptRunner::choose(const QString& text)
{
    const uint64_t id = newestWindow();
    QWidget* window = id ? m_session.display().windowWidget(id) : nullptr;
    auto* list = window ? window->findChild<QAbstractItemView*>() : nullptr;
    if (!list)
        return fail("no window besides the tree has a list");
    // The first row that begins with the text wins: "12" takes "120 Caja" if that stands before
    // "12 Banco", so the script must give enough of the row.
    const QModelIndex found = findRow(
        list->model(), [&](const QString& row) { return row.startsWith(text, Qt::CaseInsensitive); });
    if (!found.isValid())
        return fail("no row starting with \"" + text + "\"");
    list->scrollTo(found);
    const int before = changesOf(id);
    window->activateWindow();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found).center());
    return waitForRedraw(id, before, "the choice of \"" + text + "\"");
}

bool ScriptRunner::fill(const QString& args)
{
    // Only the first space splits: "2 caja chica" fills field 2 with "caja chica". With no space,
    // left(-1) is the whole string, so "2" alone means field 2 with an empty text.
    const qsizetype space = args.indexOf(' ');
    bool number = false;
    const int n = args.left(space).toInt(&number);
    const QString text = space < 0 ? QString() : args.mid(space + 1);
    if (!number || n < 1)
        return fail("fill takes the field's number (from 1) and the text");
    const uint64_t id = newestWindow();
    QWidget* window = id ? m_session.display().windowWidget(id) : nullptr;
    // The fields count in the order of the window's child objects, hidden ones included, which
    // need not be their order on the screen.
    const auto fields = window ? window->findChildren<QLineEdit*>() : QList<QLineEdit*>();
    if (n > fields.size())
        return fail(QString("the window has %1 entry fields, not %2").arg(fields.size()).arg(n));
    QLineEdit* field = fields[n - 1];
    window->activateWindow();
    field->setFocus();
    field->selectAll();
    // Deletes the selection by itself, so that an empty text still clears the field.
    QTest::keyClick(field, Qt::Key_Delete);
    if (!type(field, text, "the text"))
        return false;
    // Taken by the window's thread in the order of the user's input: the
    // steps that follow act after it.
    QTest::keyClick(field, Qt::Key_Return);
    return true;
}

bool ScriptRunner::press(const QString& text)
{
    const uint64_t id = newestWindow();
    QWidget* window = id ? m_session.display().windowWidget(id) : nullptr;
    QAbstractButton* button = nullptr;
    for (auto* b : window ? window->findChildren<QAbstractButton*>() : QList<QAbstractButton*>()) {
        // Both sides drop "&" and case, so "guardar" finds "&Guardar". With several visible
        // matches the last one is pressed.
        if (plain(b->text()) == plain(text) && b->isVisible())
            button = b;
    }
    if (!button)
        return fail("no button \"" + text + "\" in the newest window");
    // Read before the click, so that a quick redraw is not missed.
    const int before = changesOf(id);
    window->activateWindow();
    QTest::mouseClick(button, Qt::LeftButton);
    return waitForRedraw(id, before, "the window to act on \"" + text + "\"");
}

bool ScriptRunner::texts(const QString&)
{
    for (QWidget* w : sessionWindows()) {
        // simplified() turns line breaks into blanks, so each text stays on one output line.
        for (const QString& text : visibleTexts(w))
            out("TEXT " + text.simplified());
    }
    return true;
}

bool ScriptRunner::expectQuestion(const QString& text)
{
    QMessageBox* box = openQuestion();
    if (!box)
        return fail("no question is open");
    const QString said = box->text();
    // Case counts here, and the box stays open for an "answer" step.
    return said.contains(text) ? true : fail("the question says \"" + said + "\", not \"" + text + "\"");
}

}
