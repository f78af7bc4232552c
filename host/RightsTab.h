#pragma once

// The "Permisos" tab of the administration window: a group chosen from the
// existing ones, and a check box for each of the thirteen procedures of the
// menu saying whether the group holds its right in the session's
// application. "Guardar" gives and takes the rights that changed
// (dolki::changeRight, as the logged-in person); every desk's next tree
// follows them. A user's own exceptions are not shown here: they win over
// the group's, as the security module says.

#include "AdminTab.h"

#include "dolki/Accounts.h"

#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace host {

class RightsTab : public AdminTab {
    Q_OBJECT
public:
    // `app`: the application whose rights the grid shows (WAM:Aplicacion).
    explicit RightsTab(const QString& app, QWidget* parent = nullptr);

    void refresh() override;

    QComboBox* groupBox() const { return m_group; }
    // The check box of `procedure` (as the menu names it, upper-cased), or nullptr.
    QCheckBox* procedureBox(std::string_view procedure) const;
    QPushButton* saveButton() const { return m_save; }

private:
    QString chosenGroup() const;
    void loadRights();
    void showRights(const QString& group, const std::vector<dolki::RightEntry>& entries);
    void save();

    QString m_app;
    QComboBox* m_group = nullptr;
    QPushButton* m_save = nullptr;
    std::vector<QCheckBox*> m_boxes;
    std::vector<bool> m_stored;
    QString m_shownGroup;
};

}
