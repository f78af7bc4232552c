/*
 * Builds the frame's actions, menu, tool bar and centre labels, and turns the user's choices into
 * signals for others to act on. The actions are made without text; retranslate() writes the
 * wording from m_user, m_app and m_statusText, so the same call serves the set-up, a new session,
 * its end and a change of language. The setters store untranslated values first and then refresh
 * what is shown. A close is turned into closeRequested() until allowClose() has been called.
 */
#include "MainFrame.h"

#include "HelpMenu.h"
#include "HostLanguage.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace host {

MainFrame::MainFrame(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName("frame");

    // The same QAction goes into the menu and the tool bar, so its text, shortcut and enabled
    // state are kept in one place for both.
    m_openTree = new QAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), this);
    m_openTree->setObjectName("open-tree");
    m_openTree->setShortcut(QKeySequence("Ctrl+D"));
    m_showTree = new QAction(style()->standardIcon(QStyle::SP_ArrowUp), QString(), this);
    m_showTree->setObjectName("show-tree");
    m_showTree->setShortcut(QKeySequence("Ctrl+M"));
    // Greyed out until setShowTreeEnabled(true) is called; clearSession() greys it out again.
    m_showTree->setEnabled(false);
    m_quickLaunch = new QAction(this);
    m_quickLaunch->setObjectName("quick-launch");
    m_quickLaunch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(m_quickLaunch, &QAction::triggered, this, &MainFrame::quickLaunchRequested);
    m_quit = new QAction(this);
    m_quit->setObjectName("quit");
    // Not QKeySequence::Quit: some desktop themes leave it empty.
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_openTree, &QAction::triggered, this, &MainFrame::openTreeRequested);
    connect(m_showTree, &QAction::triggered, this, &MainFrame::showTreeRequested);
    // Leaving goes through close() and so through closeEvent(), which gives "Salir" and the
    // window's own close button the same path.
    connect(m_quit, &QAction::triggered, this, &MainFrame::close);
    m_changePassword = new QAction(this);
    m_changePassword->setObjectName("change-password");
    connect(m_changePassword, &QAction::triggered, this, &MainFrame::changePasswordRequested);
    m_administer = new QAction(this);
    m_administer->setObjectName("administer");
    // Until the security module has said that the person administers.
    m_administer->setVisible(false);
    connect(m_administer, &QAction::triggered, this, &MainFrame::administerRequested);
    m_logOff = new QAction(this);
    m_logOff->setObjectName("log-off");
    m_logOff->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    connect(m_logOff, &QAction::triggered, this, &MainFrame::logOffRequested);

    m_system = menuBar()->addMenu(QString());
    m_system->addAction(m_openTree);
    m_system->addAction(m_showTree);
    m_system->addAction(m_quickLaunch);
    m_system->addSeparator();
    m_system->addAction(m_changePassword);
    m_system->addAction(m_administer);
    m_system->addSeparator();
    m_system->addAction(m_logOff);
    m_system->addAction(m_quit);
    // Made before the retranslate() at the end of the set-up, which passes the call on to it.
    m_help = new HelpMenu(*this);

    m_tools = addToolBar(QString());
    QToolBar* tools = m_tools;
    tools->setObjectName("tools");
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->setMovable(false);
    tools->addAction(m_openTree);
    tools->addAction(m_showTree);

    auto* centre = new QWidget;
    auto* layout = new QVBoxLayout(centre);
    m_heading = new QLabel;
    QLabel* heading = m_heading;
    heading->setAlignment(Qt::AlignCenter);
    m_session = new QLabel;
    m_session->setObjectName("session");
    m_session->setAlignment(Qt::AlignCenter);
    // Equal stretches above and below keep the two labels in the middle of the frame at any
    // height.
    layout->addStretch();
    layout->addWidget(heading);
    layout->addWidget(m_session);
    layout->addStretch();
    setCentralWidget(centre);

    m_status = new QLabel;
    m_status->setObjectName("status");
    // An ordinary widget, not a permanent one, so that a message from showControlStatus() covers
    // it and it comes back when the message is cleared. The stretch of 1 gives it the spare width.
    statusBar()->addWidget(m_status, 1);
    // Has to follow the creation of every action, menu and label, since it writes to them without
    // checking, apart from m_help.
    retranslate();
    resize(640, 420);
}

// Every text of the frame, in the session's language; again when it changes.
void MainFrame::retranslate()
{
    // An empty m_user means that nobody is logged in and gives the plain title. With user ana and
    // application X the text is "Sistema de Documentación — ana (X)" before it is translated.
    QString title = translated(m_user.isEmpty() ? QStringLiteral("Sistema de Documentación")
                                                : "Sistema de Documentación — " + m_user + " (" + m_app + ")");
    // Desks side by side on one screen (make run-shared) say which is which.
    if (const QString desk = qEnvironmentVariable("QURVO_DESK").trimmed(); !desk.isEmpty())
        title += " — " + desk;
    setWindowTitle(title);
    m_openTree->setText(translated("Árbol de &Documentación"));
    m_openTree->setStatusTip(translated("Abre el árbol del Sistema de Documentación"));
    m_showTree->setText(translated("&Mostrar árbol"));
    m_showTree->setStatusTip(translated("Vuelve a mostrar el árbol oculto"));
    m_quickLaunch->setText(translated("&Lanzador rápido…"));
    m_quickLaunch->setStatusTip(translated("Busca un procedimiento del árbol por su nombre, su grupo o su código"));
    m_quit->setText(translated("&Salir"));
    m_logOff->setText(translated("Cerrar sesión"));
    m_logOff->setStatusTip(translated("Cierra la sesión y sus ventanas sin salir del programa"));
    m_changePassword->setText(translated("Cambiar contraseña…"));
    m_changePassword->setStatusTip(translated("Cambia su propia contraseña"));
    m_administer->setText(translated("Usuarios y permisos…"));
    m_administer->setStatusTip(translated("Administra los usuarios, los grupos y sus permisos"));
    m_system->setTitle(translated("&Sistema"));
    m_tools->setWindowTitle(translated("Herramientas"));
    // Translated together with its markup, so the tags are part of the text that is looked up.
    m_heading->setText(translated("<h2>Sistema de Documentación</h2>"));
    // Without a user the label is left as it is, which is why clearSession() empties it itself.
    // The names are escaped because the label shows rich text.
    if (!m_user.isEmpty())
        m_session->setText(translated(
            "Usuario: <b>" + m_user.toHtmlEscaped() + "</b> — Aplicación: <b>" + m_app.toHtmlEscaped() + "</b>"));
    // Worked out again from the stored source text: translating what the label already shows would
    // start from the previous language.
    m_status->setText(translated(m_statusText));
    if (m_help)
        m_help->retranslate();
}

// Qt sends LanguageChange when a translator is installed or removed. The event still goes on to
// QMainWindow after the texts are renewed.
void MainFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

// The title and the centre label both come from these two values, so they are stored before the
// texts are written. An empty user would leave the label with its former text.
void MainFrame::setSessionText(const QString& user, const QString& app)
{
    m_user = user;
    m_app = app;
    retranslate();
}

// The stored values are emptied before retranslate(), which would otherwise write the last user's
// name back into the title and the session label.
void MainFrame::clearSession()
{
    m_user.clear();
    m_app.clear();
    m_session->clear();
    m_statusText.clear();
    // The temporary message lies over the status label and is held by the status bar, so emptying
    // m_statusText alone would leave it on view.
    statusBar()->clearMessage();
    setAdministerVisible(false);
    setShowTreeEnabled(false);
    retranslate();
}

void MainFrame::setStatus(const QString& text)
{
    // Kept as given, so that a later change of language can translate it anew.
    m_statusText = text;
    m_status->setText(translated(text));
}

// Shown without a time limit: the text stays until another one replaces it or an empty one clears
// it. The status label underneath keeps its own text meanwhile.
void MainFrame::showControlStatus(const QString& text)
{
    if (text.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(text);
}

QString MainFrame::controlStatus() const { return statusBar()->currentMessage(); }

// Reads the label, so it gives the translated text and not m_statusText, even while a control's
// message covers the line.
QString MainFrame::status() const { return m_status->text(); }

void MainFrame::setShowTreeEnabled(bool enabled) { m_showTree->setEnabled(enabled); }

void MainFrame::setAdministerVisible(bool visible) { m_administer->setVisible(visible); }

void MainFrame::tellRefusal(const QString& user)
{
    // One box at a time: a refusal that arrives while one is open is dropped, even for another
    // user. The box deletes itself on closing and the QPointer then turns null, so the next
    // refusal is shown.
    if (m_refusal)
        return;
    m_refusal = new QMessageBox(QMessageBox::Warning, translated("Sistema de Documentación"),
        translated("El árbol del Sistema de Documentación no se abrió: el usuario " + user + " no tiene acceso a él."),
        QMessageBox::NoButton, this);
    m_refusal->setObjectName("refusal");
    m_refusal->addButton(translated("&Aceptar"), QMessageBox::AcceptRole);
    m_refusal->setAttribute(Qt::WA_DeleteOnClose);
    // Over the frame, which waits for it: it cannot be missed.
    m_refusal->open();
}

QMessageBox* MainFrame::refusalBox() const { return m_refusal; }

// Until allowClose() has been called, the event is ignored and the frame stays open while
// closeRequested() is emitted. m_closing is never set back, so after that call every close goes
// through.
void MainFrame::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    emit closeRequested();
}

}
