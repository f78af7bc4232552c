#include "MainFrame.h"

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
    setWindowTitle("Sistema de Documentación");

    m_openTree = new QAction(style()->standardIcon(QStyle::SP_DirOpenIcon), "Árbol de &Documentación", this);
    m_openTree->setObjectName("open-tree");
    m_openTree->setShortcut(QKeySequence("Ctrl+D"));
    m_openTree->setStatusTip("Abre el árbol del Sistema de Documentación");
    m_showTree = new QAction(style()->standardIcon(QStyle::SP_ArrowUp), "&Mostrar árbol", this);
    m_showTree->setObjectName("show-tree");
    m_showTree->setShortcut(QKeySequence("Ctrl+M"));
    m_showTree->setStatusTip("Vuelve a mostrar el árbol oculto");
    m_showTree->setEnabled(false);
    m_quit = new QAction("&Salir", this);
    m_quit->setObjectName("quit");
    // Not QKeySequence::Quit: some desktop themes leave it empty.
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_openTree, &QAction::triggered, this, &MainFrame::openTreeRequested);
    connect(m_showTree, &QAction::triggered, this, &MainFrame::showTreeRequested);
    connect(m_quit, &QAction::triggered, this, &MainFrame::close);

    QMenu* system = menuBar()->addMenu("&Sistema");
    system->addAction(m_openTree);
    system->addAction(m_showTree);
    system->addSeparator();
    system->addAction(m_quit);

    QToolBar* tools = addToolBar("Herramientas");
    tools->setObjectName("tools");
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->setMovable(false);
    tools->addAction(m_openTree);
    tools->addAction(m_showTree);

    auto* centre = new QWidget;
    auto* layout = new QVBoxLayout(centre);
    auto* heading = new QLabel("<h2>Sistema de Documentación</h2>");
    heading->setAlignment(Qt::AlignCenter);
    m_session = new QLabel;
    m_session->setObjectName("session");
    m_session->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(heading);
    layout->addWidget(m_session);
    layout->addStretch();
    setCentralWidget(centre);

    m_status = new QLabel;
    m_status->setObjectName("status");
    statusBar()->addWidget(m_status, 1);
    resize(640, 420);
}

void MainFrame::setSessionText(const QString& user, const QString& app)
{
    m_session->setText("Usuario: <b>" + user.toHtmlEscaped() + "</b> — Aplicación: <b>" + app.toHtmlEscaped() + "</b>");
    setWindowTitle("Sistema de Documentación — " + user + " (" + app + ")");
}

void MainFrame::setStatus(const QString& text) { m_status->setText(text); }

void MainFrame::showControlStatus(const QString& text)
{
    if (text.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(text);
}

QString MainFrame::controlStatus() const { return statusBar()->currentMessage(); }

QString MainFrame::status() const { return m_status->text(); }

void MainFrame::setShowTreeEnabled(bool enabled) { m_showTree->setEnabled(enabled); }

void MainFrame::tellRefusal(const QString& user)
{
    if (m_refusal)
        return;
    m_refusal = new QMessageBox(QMessageBox::Warning, "Sistema de Documentación",
        "El árbol del Sistema de Documentación no se abrió: el usuario " + user + " no tiene acceso a él.",
        QMessageBox::NoButton, this);
    m_refusal->setObjectName("refusal");
    m_refusal->addButton("&Aceptar", QMessageBox::AcceptRole);
    m_refusal->setAttribute(Qt::WA_DeleteOnClose);
    // Over the frame, which waits for it: it cannot be missed.
    m_refusal->open();
}

QMessageBox* MainFrame::refusalBox() const { return m_refusal; }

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
