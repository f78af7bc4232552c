#pragma once

// Pictures of what the user sees, for the scripted tour: every visible
// window (the login, the frame, the runtime windows, an open question)
// grabbed and laid side by side in one PNG per step, captioned with the
// window titles.

#include <QList>
#include <QString>

class QWidget;

namespace host {

class Pictures {
public:
    explicit Pictures(QString folder);

    bool enabled() const { return !m_folder.isEmpty(); }
    const QString& folder() const { return m_folder; }
    // Saves "<NN>-<name>.png"; returns the file written, empty on failure
    // (or when no folder was given).
    QString save(const QString& name, const QList<QWidget*>& windows);
    const QStringList& saved() const { return m_saved; }

private:
    QString m_folder;
    int m_next = 1;
    QStringList m_saved;
};

}
