#pragma once

// The "Auditoría" and "Accesos" tabs of the administration window: the
// audit trail of the security changes (dolki::auditTrail) and the login
// history (dolki::loginHistory), each with the filters the security module
// takes, newest first. A filter it refuses (a date it cannot read) is said
// in its words.

#include "AdminTab.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace host {

// What both tabs are: filters over a list, and "Buscar".
class TrailTab : public AdminTab {
    Q_OBJECT
public:
    QTreeWidget* list() const { return m_list; }
    QPushButton* searchButton() const { return m_search; }
    QLineEdit* sinceField() const { return m_since; }
    QLineEdit* userField() const { return m_user; }
    QComboBox* choiceBox() const { return m_choice; }

protected:
    // `choiceLabel` names the last filter, a choice among `choices` (or all).
    TrailTab(const QStringList& headings, const char* listName, const QString& choiceLabel, const QStringList& choices,
        QWidget* parent);
    QFormLayout* filters() const { return m_filters; }
    // The records `read` gives (off the GUI thread), shown newest first, each
    // row as `row` makes it; a refusal is said and lists nothing.
    template <class Read, class Row>
    void showRecords(Read read, Row row)
    {
        call(std::move(read), [this, row](auto records) {
            std::vector<QStringList> rows;
            if (!records) {
                fill(m_list, rows);
                sayError(records.error());
                return;
            }
            // The module gives them oldest first.
            for (auto it = records->rbegin(); it != records->rend(); ++it)
                rows.push_back(row(*it));
            fill(m_list, rows);
            say(QString::number(rows.size()) + " registros.");
        });
    }
    QString chosen() const;
    static std::string textOf(const QLineEdit* field);

private:
    QFormLayout* m_filters = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_search = nullptr;
    QLineEdit* m_since = nullptr;
    QLineEdit* m_user = nullptr;
    QComboBox* m_choice = nullptr;
};

class AuditTab : public TrailTab {
    Q_OBJECT
public:
    explicit AuditTab(QWidget* parent = nullptr);
    void refresh() override;
    QLineEdit* untilField() const { return m_until; }

private:
    QLineEdit* m_until = nullptr;
};

class LoginsTab : public TrailTab {
    Q_OBJECT
public:
    explicit LoginsTab(QWidget* parent = nullptr);
    void refresh() override;
};

}
