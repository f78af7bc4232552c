/*
 * Two search tabs over the security records, sharing one base that builds the filter fields, the
 * button and the list. A search, started by the button or by Enter in a text field, reaches the
 * derived tab's refresh, which copies the fields into a filter and hands showRecords two
 * functions: one that reads the records and one that turns a record into a row of cells.
 */
#include "TrailTabs.h"

#include "HostLanguage.h"

#include "dolki/Audit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace host {

namespace {

using dolki::Actor;

// Works for any list whose items convert to std::string_view; the order of the list becomes the
// order of the choices.
template <class List>
QStringList textsOf(const List& list)
{
    QStringList texts;
    for (std::string_view item : list)
        texts.push_back(utf8Text(item));
    return texts;
}

QLineEdit* timeField(const char* name)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(translated("AAAA-MM-DD o AAAA-MM-DDTHH:MM, UTC"));
    return field;
}

}

TrailTab::TrailTab(const QStringList& headings, const char* listName, const QString& choiceLabel,
    const QStringList& choices, QWidget* parent)
    : AdminTab(parent)
{
    m_list = makeList(headings, listName);
    m_since = timeField("since");
    m_user = new QLineEdit;
    m_user->setObjectName("user");
    m_choice = new QComboBox;
    m_choice->setObjectName("choice");
    // The first entry carries an empty string as its data, so chosen() leaves that filter empty
    // when no particular value is picked.
    m_choice->addItem(translated("(todas)"), QString());
    for (const QString& choice : choices)
        m_choice->addItem(choice, choice);
    m_search = new QPushButton(translated("&Buscar"));
    m_search->setObjectName("search");
    m_search->setDefault(true);
    // refresh is virtual, so connecting it here runs the version of the derived tab.
    connect(m_search, &QPushButton::clicked, this, &TrailTab::refresh);
    connect(m_since, &QLineEdit::returnPressed, this, &TrailTab::refresh);
    connect(m_user, &QLineEdit::returnPressed, this, &TrailTab::refresh);

    m_filters = new QFormLayout;
    m_filters->addRow(translated("&Desde:"), m_since);
    m_filters->addRow(translated("&Usuario:"), m_user);
    m_filters->addRow(translated(choiceLabel), m_choice);
    auto* top = new QHBoxLayout;
    top->addLayout(m_filters, 1);
    top->addWidget(m_search, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(messageLabel());
}

QString TrailTab::chosen() const { return m_choice->currentData().toString(); }

// Trimmed, so a field holding only spaces filters like an empty one.
std::string TrailTab::textOf(const QLineEdit* field) { return field->text().trimmed().toStdString(); }

AuditTab::AuditTab(QWidget* parent)
    : TrailTab({ "Fecha (UTC)", "Quién", "Puesto", "Acción", "Aplicación", "Procedimiento", "Control", "Grupo",
                   "Usuario", "Antes", "Después" },
        "audit-list", "&Acción:", textsOf(dolki::kAuditActions), parent)
{
    setObjectName("audit");
    m_until = timeField("until");
    // Row 0 is the start time and row 1 was the user, so the end time goes in between and the user
    // moves to row 2.
    filters()->insertRow(1, translated("&Hasta:"), m_until);
    connect(m_until, &QLineEdit::returnPressed, this, &AuditTab::refresh);
}

void AuditTab::refresh()
{
    // The members are filled by position and all come from text, so a swapped pair would still
    // compile. The filter is captured by copy, so the read does not touch the widgets from its own
    // thread.
    dolki::AuditFilter filter { textOf(sinceField()), textOf(m_until), textOf(userField()), chosen().toStdString() };
    showRecords([filter] { return dolki::auditTrail(Actor::person(), filter); },
        [](const dolki::AuditRecord& r) {
            // The cells follow the order of the headings given in the constructor, eleven of each;
            // a new column has to be added in both places.
            return QStringList { utf8Text(r.at), utf8Text(r.actor), utf8Text(r.desk), utf8Text(r.action),
                utf8Text(r.app), utf8Text(r.procedure), utf8Text(r.control), utf8Text(r.group), utf8Text(r.user),
                utf8Text(r.before), utf8Text(r.after) };
        });
}

LoginsTab::LoginsTab(QWidget* parent)
    : TrailTab({ "Fecha (UTC)", "Usuario", "Puesto", "Resultado" }, "login-list",
        "&Resultado:", textsOf(dolki::kLoginOutcomes), parent)
{
    setObjectName("logins");
}

void LoginsTab::refresh()
{
    // The second member stays empty because this tab has no field for an end time.
    dolki::LoginFilter filter { textOf(sinceField()), {}, textOf(userField()), chosen().toStdString() };
    showRecords([filter] { return dolki::loginHistory(Actor::person(), filter); },
        [](const dolki::LoginRecord& r) {
            return QStringList { utf8Text(r.at), utf8Text(r.name), utf8Text(r.desk), utf8Text(r.outcome) };
        });
}

}
