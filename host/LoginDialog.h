#pragma once

// The login window: who the user is, checked by the security module before
// anything else happens. A refused log-in keeps the window open with a
// clear message; the password field is emptied and never shown or kept.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace host {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    // `passwordsFile`, when not empty, is named as where the demo users'
    // generated passwords are.
    LoginDialog(const QString& user, const QString& passwordsFile, QWidget* parent = nullptr);

    QString user() const;
    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* enterButton() const { return m_enter; }
    QPushButton* quitButton() const { return m_quit; }
    // The message of the last refusal, empty when none.
    QString refusal() const;

signals:
    void loggedIn(const QString& user);
    void refused(const QString& message);

private:
    void tryLogin();

    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_enter = nullptr;
    QPushButton* m_quit = nullptr;
};

}
