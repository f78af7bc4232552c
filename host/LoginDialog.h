#pragma once

// The login window: who the user is, checked by the security module before
// anything else happens. A refused log-in keeps the window open with a
// clear message; the password field is emptied and never shown or kept.
//
// The password is checked on a thread of its own, so that the window goes
// on answering (it is drawn, "Salir" leaves) while the check takes its
// time; meanwhile the fields and "Entrar" take nothing more. A window hidden
// or left before the check is done logs nobody in.

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace host {

class PasswordCheck;

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    // `passwordsFile`, when not empty, is named as where the demo users'
    // generated passwords are.
    LoginDialog(const QString& user, const QString& passwordsFile, QWidget* parent = nullptr);
    ~LoginDialog() override;

    QString user() const;
    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* enterButton() const { return m_enter; }
    QPushButton* quitButton() const { return m_quit; }
    // The message of the last refusal, empty when none.
    QString refusal() const;
    // Whether a password is being checked.
    bool checking() const { return m_check != nullptr; }
    // Waits for `check`, made before this window was, as for a password
    // typed here: its user in the user field meanwhile.
    void await(std::unique_ptr<PasswordCheck> check);

signals:
    // A password has gone to be checked.
    void checkStarted();
    void loggedIn(const QString& user);
    void refused(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tryLogin();
    void checked();
    void refuse(const QString& message);
    void setChecking(bool on);

    std::unique_ptr<PasswordCheck> m_check;

    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_enter = nullptr;
    QPushButton* m_quit = nullptr;
};

}
