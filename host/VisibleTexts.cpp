/*
 * Collects the texts of one window by walking its widgets and their actions. visibleTexts() picks
 * the widgets, addWidget() reads each according to its kind, and addActions() descends into menus.
 * All of them end in add(), which cleans a text and keeps its first occurrence, so the order of
 * the walk is the order of the result.
 */
#include "VisibleTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTreeWidget>

#include <memory>

namespace host {

namespace {

class Collector {
public:
    void add(QString text)
    {
        // Markup goes first, because removing "&" earlier would break entities such as "&lt;".
        // After that "&Crear" becomes "Crear", and a second "Crear" is dropped.
        if (Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        text.remove(QLatin1Char('&'));
        text = text.trimmed();
        if (!text.isEmpty() && !m_texts.contains(text))
            m_texts.push_back(text);
    }
    // Menus need not be open to be read. A hidden action is skipped with its whole submenu, while
    // a disabled one still counts.
    void addActions(const QList<QAction*>& actions)
    {
        for (QAction* action : actions) {
            if (!action->isVisible())
                continue;
            add(action->text());
            add(action->statusTip());
            add(action->toolTip());
            if (QMenu* menu = action->menu())
                addActions(menu->actions());
        }
    }
    // The tests are not exclusive: a widget gives its tooltips, the texts of each kind it matches
    // and its actions.
    void addWidget(QWidget* w)
    {
        add(w->toolTip());
        add(w->statusTip());
        if (auto* label = qobject_cast<QLabel*>(w))
            add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // A field that masks its input keeps its text out of the result, though its context
            // menu is still read.
            if (edit->echoMode() == QLineEdit::Normal)
                add(edit->text());
            // What a right click would show.
            std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            addActions(menu->actions());
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        }
        if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            // The iterator also visits rows under collapsed parents; only column 0 is read.
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                add((*it)->text(0));
                add((*it)->toolTip(0));
            }
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        }
        if (auto* box = qobject_cast<QMessageBox*>(w))
            add(box->text());
        // This is how a menu bar's menus are reached, as each is an action holding a menu.
        addActions(w->actions());
    }
    QStringList texts() const { return m_texts; }

private:
    QStringList m_texts;
};

}

QStringList visibleTexts(QWidget* window)
{
    Collector c;
    if (!window || !window->isVisible())
        return {};
    c.add(window->windowTitle());
    c.addWidget(window);
    // The search is recursive, and isVisibleTo() also rules out children inside a hidden parent,
    // such as the pages behind the current tab.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // The windows the frame owns (the tree, small windows) say their own.
        if (child->window() == window && child->isVisibleTo(window))
            c.addWidget(child);
    }
    return c.texts();
}

}
