/*
 * Gives tabs a message line, list building and filling, and a busy cursor. Messages and headings
 * pass through translated(), while row cells are shown as given.
 */
#include "AdminTab.h"

#include "HostLanguage.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace host {

AdminTab::AdminTab(QWidget* parent)
    : QWidget(parent)
{
    // Made without a parent: it gains one, and so an owner, when placed in a widget's layout.
    m_message = new QLabel;
    m_message->setObjectName("message");
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

QString AdminTab::message() const { return m_message->text(); }

void AdminTab::say(const QString& text)
{
    // Drops the red that sayError may have left.
    m_message->setStyleSheet({});
    m_message->setText(translated(text));
}

void AdminTab::sayError(const rt::Error& error)
{
    m_message->setStyleSheet("color: #b00020;");
    m_message->setText(translated(QString::fromStdString(error.message)));
}

QTreeWidget* AdminTab::makeList(const QStringList& headings, const char* name)
{
    auto* list = new QTreeWidget;
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList shown;
    for (const QString& heading : headings)
        shown.push_back(translated(heading));
    list->setHeaderLabels(shown);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return list;
}

void AdminTab::fill(QTreeWidget* list, const std::vector<QStringList>& rows)
{
    // Deletes the old items, so pointers to them dangle and the selection is lost.
    list->clear();
    QList<QTreeWidgetItem*> items;
    for (const QStringList& row : rows)
        items.push_back(new QTreeWidgetItem(row));
    list->addTopLevelItems(items);
}

// Changes only the cursor, not whether input is accepted. Calls are not counted: one false ends
// any number of trues.
void AdminTab::setBusy(bool on)
{
    if (on)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

}
