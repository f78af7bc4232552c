/*
 * Shows and edits which menu procedures a group may open in one application. A refresh fetches the
 * groups, refills the combo box and loads the chosen group's rights; choosing another group loads
 * again. The answer fills two lists that run parallel to kProcedures, the check boxes and the
 * stored values. Saving sends only the boxes that differ from the stored values, then loads once
 * more.
 */
#include "RightsTab.h"

#include "HostLanguage.h"
#include "UserDialogs.h"

#include "dolki/DemoRights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <optional>

namespace host {

namespace {

using dolki::Actor;
using dolki::Grantee;

// The procedures of the menu, as the launcher's table names them (checked
// against it where the launcher is built).
constexpr const auto& kProcedures = dolki::demo::kMenuProcedures;

// What a save brings back: how many changes went through before the first failure, and that
// failure if there was one.
struct Saved {
    int changes = 0;
    std::optional<rt::Error> error;
};

}

RightsTab::RightsTab(const QString& app, QWidget* parent)
    : AdminTab(parent)
    , m_app(app)
{
    setObjectName("rights");
    m_group = new QComboBox;
    m_group->setObjectName("group");
    connect(m_group, &QComboBox::currentIndexChanged, this, &RightsTab::loadRights);
    auto* grid = new QGridLayout;
    // Rounded up so that two columns are enough: thirteen procedures give 7 rows, so index 7 lands
    // in row 0 of column 1 and index 12 in row 5.
    const int perColumn = static_cast<int>((kProcedures.size() + 1) / 2);
    for (std::size_t i = 0; i < kProcedures.size(); ++i) {
        auto* box = new QCheckBox(utf8Text(kProcedures[i]));
        box->setObjectName(utf8Text(kProcedures[i]));
        // The boxes stay disabled until showRights has a group's rights to compare them with.
        box->setEnabled(false);
        grid->addWidget(box, static_cast<int>(i) % perColumn, static_cast<int>(i) / perColumn);
        m_boxes.push_back(box);
    }
    m_stored.assign(kProcedures.size(), false);
    auto* procedures = new QGroupBox(translated("Procedimientos del menú que el grupo puede abrir"));
    procedures->setLayout(grid);
    m_save = new QPushButton(translated("&Guardar"));
    m_save->setObjectName("save");
    m_save->setEnabled(false);
    connect(m_save, &QPushButton::clicked, this, &RightsTab::save);

    auto* form = new QFormLayout;
    // The bold tags make the label rich text, so a name holding < or & must be escaped to appear
    // as written.
    form->addRow(translated("Aplicación:"), new QLabel("<b>" + app.toHtmlEscaped() + "</b>"));
    form->addRow(translated("&Grupo:"), m_group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(procedures);
    layout->addLayout(buttons);
    layout->addWidget(messageLabel());
    layout->addStretch();
}

QCheckBox* RightsTab::procedureBox(std::string_view procedure) const
{
    for (std::size_t i = 0; i < kProcedures.size(); ++i) {
        if (kProcedures[i] == procedure)
            return m_boxes[i];
    }
    return nullptr;
}

QString RightsTab::chosenGroup() const { return m_group->currentData().toString(); }

void RightsTab::refresh()
{
    call([] { return dolki::listGroups(); },
        [this](rt::Result<std::vector<dolki::GroupInfo>> groups) {
            if (!groups) {
                sayError(groups.error());
                return;
            }
            const QString keep = chosenGroup();
            {
                // Refilling can move the current index, and each move would start a loadRights.
                // With the signals blocked, the one call below loads once, even when the same
                // group stays chosen.
                const QSignalBlocker quiet(m_group);
                offerGroups(m_group, *groups, keep);
            }
            loadRights();
        });
}

void RightsTab::loadRights()
{
    const QString group = chosenGroup();
    if (group.isEmpty())
        return;
    call(
        [group = group.toStdString()] {
            return dolki::listRights(Actor::person(), Grantee { Grantee::Kind::Group, group });
        },
        [this, group](rt::Result<std::vector<dolki::RightEntry>> entries) {
            // An answer for a group no longer chosen is not shown.
            if (group != chosenGroup())
                return;
            if (!entries) {
                // Without a group every box is unticked and disabled and saving is off, so the
                // previous group's ticks cannot pass for this one's.
                showRights({}, {});
                sayError(entries.error());
                return;
            }
            showRights(group, *entries);
        });
}

void RightsTab::showRights(const QString& group, const std::vector<dolki::RightEntry>& entries)
{
    // save writes to this group, not to the one in the combo box: the two differ while the answer
    // for a newly chosen group is on its way.
    m_shownGroup = group;
    const std::string app = m_app.toStdString();
    for (std::size_t i = 0; i < kProcedures.size(); ++i) {
        // A procedure with no entry for this application counts as not allowed; if several entries
        // match, the last one decides.
        bool allowed = false;
        for (const auto& entry : entries) {
            if (entry.app == app && entry.procedure == kProcedures[i])
                allowed = entry.allowed;
        }
        m_stored[i] = allowed;
        m_boxes[i]->setChecked(allowed);
        m_boxes[i]->setEnabled(!group.isEmpty());
    }
    m_save->setEnabled(!group.isEmpty());
}

void RightsTab::save()
{
    if (m_shownGroup.isEmpty())
        return;
    // Compared by index with what was last loaded: stored {yes, no, no} against boxes {yes, yes,
    // no} sends only the second procedure, as a grant.
    std::vector<std::pair<std::string, bool>> changes;
    for (std::size_t i = 0; i < kProcedures.size(); ++i) {
        if (m_boxes[i]->isChecked() != m_stored[i])
            changes.emplace_back(std::string(kProcedures[i]), m_boxes[i]->isChecked());
    }
    const QString group = m_shownGroup;
    if (changes.empty()) {
        say("No hay cambios que guardar.");
        return;
    }
    call(
        [group = group.toStdString(), app = m_app.toStdString(), changes] {
            Saved saved;
            for (const auto& [procedure, allowed] : changes) {
                auto changed = dolki::changeRight(Actor::person(), Grantee { Grantee::Kind::Group, group }, app,
                    procedure, allowed ? dolki::RightChange::Grant : dolki::RightChange::Clear);
                // The first failure ends the loop, so the changes after it are not attempted.
                if (!changed) {
                    saved.error = changed.error();
                    break;
                }
                ++saved.changes;
            }
            return saved;
        },
        [this, group](Saved saved) {
            if (saved.error)
                sayError(*saved.error);
            else
                say("Permisos del grupo " + group + " guardados: " + QString::number(saved.changes) + " cambios.");
            // Also after a failure: some changes may have gone through before it, and m_stored
            // must match what is really held before the next comparison.
            loadRights();
        });
}

}
