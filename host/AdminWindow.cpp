/*
 * Builds the dialog around its four tabs and decides when each is asked to read its data: the
 * first at the end of construction, the others when the person switches to them, through
 * currentChanged. The window makes no call itself; it only tells a tab to refresh().
 */
#include "AdminWindow.h"

#include "HostLanguage.h"
#include "RightsTab.h"
#include "TrailTabs.h"
#include "UsersTab.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace host {

AdminWindow::AdminWindow(const QString& app, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("administration");
    setWindowTitle(translated("Usuarios y permisos"));
    m_users = new UsersTab;
    m_rights = new RightsTab(app);
    m_audit = new AuditTab;
    m_logins = new LoginsTab;
    m_tabs = new QTabWidget;
    m_tabs->addTab(m_users, translated("Usuarios"));
    m_tabs->addTab(m_rights, translated("Permisos"));
    m_tabs->addTab(m_audit, translated("Auditoría"));
    m_tabs->addTab(m_logins, translated("Accesos"));
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (auto* tab = qobject_cast<AdminTab*>(m_tabs->widget(index)))
            tab->refresh();
    });
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(translated("C&errar"), QDialogButtonBox::RejectRole);
    close->setObjectName("close");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    resize(820, 520);
    // The first addTab() made this tab current before the signal was connected, so the handler
    // above never ran for it.
    m_users->refresh();
}

}
