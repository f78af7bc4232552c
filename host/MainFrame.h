#pragma once

// The main frame window of the host: the menu entry and tool button that
// open the documentation tree, "Mostrar árbol", the tree's quick launcher
// (Ctrl+K), "Cambiar contraseña…", "Usuarios y permisos…" (shown to
// administrators alone), "Cerrar sesión" (Ctrl+Shift+Q), "Salir" (Ctrl+Q),
// and a status line saying what the trees last told the frame. Closing it asks
// the session to end. Its texts are given in the system's own language and
// shown in the session's (HostLanguage.h), again whenever that changes.

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QMessageBox;
class QToolBar;

namespace host {

class HelpMenu;

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit MainFrame(QWidget* parent = nullptr);

    void setSessionText(const QString& user, const QString& app);
    // Nobody is logged in any more: no user in the title, no session text,
    // no status, and the entries that depend on the person hidden.
    void clearSession();
    // `text` in the system's language; status() gives it as shown.
    void setStatus(const QString& text);
    // A control's status text over the status line; empty gives the line back.
    void showControlStatus(const QString& text);
    QString controlStatus() const;
    QString status() const;
    void setShowTreeEnabled(bool enabled);
    void setAdministerVisible(bool visible);
    // Says, in a message box over the frame, that `user` may not open the
    // tree; returns at once (the box closes with its button).
    void tellRefusal(const QString& user);
    // The open refusal box, nullptr when none.
    QMessageBox* refusalBox() const;
    // Lets the next close go through (the session has ended).
    void allowClose() { m_closing = true; }

    QAction* openTreeAction() const { return m_openTree; }
    QAction* showTreeAction() const { return m_showTree; }
    QAction* quickLaunchAction() const { return m_quickLaunch; }
    QAction* quitAction() const { return m_quit; }
    QAction* logOffAction() const { return m_logOff; }
    HelpMenu* helpMenu() const { return m_help; }
    QAction* changePasswordAction() const { return m_changePassword; }
    QAction* administerAction() const { return m_administer; }

signals:
    void openTreeRequested();
    void showTreeRequested();
    void quickLaunchRequested();
    void changePasswordRequested();
    void administerRequested();
    void logOffRequested();
    // The user closed the frame: the session decides when it really closes.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QAction* m_openTree = nullptr;
    QAction* m_showTree = nullptr;
    QAction* m_quickLaunch = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_logOff = nullptr;
    QAction* m_changePassword = nullptr;
    QAction* m_administer = nullptr;
    QLabel* m_session = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_heading = nullptr;
    QMenu* m_system = nullptr;
    QToolBar* m_tools = nullptr;
    HelpMenu* m_help = nullptr;
    QString m_user;
    QString m_app;
    QString m_statusText;
    QPointer<QMessageBox> m_refusal;
    bool m_closing = false;
};

}
