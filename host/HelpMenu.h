#pragma once

// The frame's "Ayuda" menu: the keys of the frame and of the tree window
// (F1), and "Acerca de" with the program's version. The keys are one table,
// which the manual page's KEYS section lists too (a test compares them).
// Its texts are the system's own, shown in the session's language.

#include <QObject>
#include <QPointer>

#include <span>

class QAction;

class QMainWindow;
class QMenu;
#include <QDialog>
#include <QMessageBox>

namespace host {

struct KeyHelp {
    const char* keys;  // as the person presses them, "Alt+F12"
    const char* where; // "Marco", "Árbol", ...
    const char* what;  // what they do
};
// Every key the frame and the tree window answer, in the order shown.
std::span<const KeyHelp> keyHelp();

class HelpMenu : public QObject {
    Q_OBJECT
public:
    // Adds the menu to `frame`'s menu bar.
    explicit HelpMenu(QMainWindow& frame);

    QMenu* menu() const { return m_menu; }
    QAction* keysAction() const { return m_keys; }
    QAction* aboutAction() const { return m_about; }
    // The open windows of the menu, nullptr when none.
    QDialog* keysWindow() const { return m_keysWindow; }
    QMessageBox* aboutBox() const { return m_aboutBox; }

    // Its texts in the session's language; again when that changes.
    void retranslate();

private:
    void showKeys();
    void showAbout();

    QMainWindow& m_frame;
    QMenu* m_menu = nullptr;
    QAction* m_keys = nullptr;
    QAction* m_about = nullptr;
    QPointer<QDialog> m_keysWindow;
    QPointer<QMessageBox> m_aboutBox;
};

}
