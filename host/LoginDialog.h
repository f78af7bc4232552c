#pragma once

// The login window: who the user is, checked by the security module before
// anything else happens. A refused log-in keeps the window open with a
// clear message; the password field is emptied and never shown or kept.
//
// The password is checked on a thread of its own, so that the window goes
// on answering (it is drawn, "Salir" leaves) while the check takes its
// time; meanwhile the fields and "Entrar" take nothing more. A window hidden
// or left before the check is done logs nobody in.
//
// A right password that must be changed first (a new user's, or one an
// administrator reset) is not yet a login: the same window asks for a new
// one twice, says which rule a refused one broke, stores it on a thread as
// it checked the first, and only then logs the person in.

#include <QDialog>

#include <memory>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace host {

class PasswordCheck;

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    // `passwordsFile`, when not empty, is named as where the demo users'
    // generated passwords are, or the administrator's one-time password.
    LoginDialog(const QString& user, const QString& passwordsFile, QWidget* parent = nullptr);
    ~LoginDialog() override;

    QString user() const;
    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* newPasswordField() const { return m_fresh; }
    QLineEdit* repeatField() const { return m_again; }
    QPushButton* enterButton() const { return m_enter; }
    QPushButton* quitButton() const { return m_quit; }
    // The message of the last refusal (or why a new password is asked for), empty when none.
    QString refusal() const;
    // Whether a password is being checked (or a new one stored).
    bool checking() const { return m_checking; }
    // Whether the window asks for a new password before the login.
    bool choosingPassword() const { return m_choosing; }
    // Waits for `check`, made before this window was, as for a password
    // typed here: its user in the user field meanwhile.
    void await(std::unique_ptr<PasswordCheck> check);
    // Shown again once the session has closed, for whoever logs in next: the
    // last name stays in its field, the password field is empty and has the
    // focus, and no message is left from before.
    void reopen();

signals:
    // A password has gone to be checked.
    void checkStarted();
    void loggedIn(const QString& user);
    void refused(const QString& message);
    // A new password is asked for; `message` says why (the first time) or
    // which rule the last one broke.
    void newPasswordAsked(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tryLogin();
    void chooseNewPassword();
    void checked();
    void refuse(const QString& message);
    void askNewPassword(const QString& message);
    void showChoosing(bool on);
    void setChecking(bool on);
    void dropCheck();

    std::unique_ptr<PasswordCheck> m_check;
    bool m_checking = false;
    bool m_choosing = false;

    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_fresh = nullptr;
    QLineEdit* m_again = nullptr;
    QFormLayout* m_form = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_enter = nullptr;
    QPushButton* m_quit = nullptr;
    QLabel* m_passwordsHint = nullptr;
    QString m_passwordsFile;
};

}
