/*
 * Opens a window-modal question and returns while it is still open; the answer arrives later
 * through buttonClicked. The box deletes itself when closed, so the returned pointer must not be
 * kept beyond that.
 */
#include "Confirm.h"

#include "HostLanguage.h"

#include <QMessageBox>
#include <QPushButton>

namespace host {

QMessageBox* confirm(QWidget* parent, const QString& title, const QString& question, std::function<void()> yes)
{
    auto* box = new QMessageBox(
        QMessageBox::Question, translated(title), translated(question), QMessageBox::NoButton, parent);
    box->setObjectName("confirm");
    QPushButton* accept = box->addButton(translated("&Sí"), QMessageBox::YesRole);
    QPushButton* refuse = box->addButton(translated("&No"), QMessageBox::NoRole);
    box->setDefaultButton(refuse);
    box->setEscapeButton(refuse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // `parent` is the connection's context and so must not be null; if it is destroyed first,
    // `yes` never runs.
    QObject::connect(box, &QMessageBox::buttonClicked, parent, [accept, yes = std::move(yes)](QAbstractButton* b) {
        if (b == accept)
            yes();
    });
    box->open();
    return box;
}

}
