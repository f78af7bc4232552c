// bench_bare_program: the peer of the whole program in the WholeProgram
// benchmark (ProgramBench.cpp). A bare Qt Widgets program that shows what
// qurvo-host shows once the user is in, without any library of the system:
// a main window like the host frame (menu, tool bar, heading, status line)
// and a window like the tree window, with the same widgets, sizes, fonts,
// colours and menu rows as the Qt display draws it (the pixel geometry
// below is what the tree window measures at DejaVu Sans 8). It runs until
// asked to quit (by the first-paint probe, or by closing the frame).

#include "BareTreeWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {

bench::PeerLayout likeTreeWindow(const QStyle* style)
{
    using C = bench::PeerLayout::Control;
    bench::PeerLayout l;
    l.title = QString::fromUtf8("Árbol del Sistema de Documentación");
    l.size = QSize(321, 587);
    l.font = QFont("DejaVu Sans", 8);
    l.treeFont = QFont("DejaVu Sans", 8, QFont::Bold);
    l.palette = QApplication::palette();
    l.palette.setColor(QPalette::Window, QColor(0xaf, 0xc8, 0xe2));
    l.pageOffset = QPoint(7, 27);
    l.at[C::Button1] = QRect(5, 75, 311, 23);
    l.at[C::List1] = QRect(6, 99, 309, 483);
    l.at[C::Sheet1] = QRect(5, 2, 311, 72);
    l.at[C::Tab1] = QRect(0, 0, 307, 45);
    l.at[C::Exact] = QRect(287, 29, 14, 15);
    l.at[C::Find] = QRect(11, 29, 17, 16);
    l.at[C::List2] = QRect(32, 29, 254, 16);
    l.at[C::Button7] = QRect(131, 49, 93, 23);
    l.at[C::Button4] = QRect(225, 49, 63, 23);
    l.at[C::Button8] = QRect(36, 49, 93, 23);
    l.text[C::Button1] = "Definidos por Usuario";
    l.text[C::Button7] = "&Expandir Todo";
    l.text[C::Button8] = "Contraer Todo";
    l.icon = style->standardIcon(QStyle::SP_ArrowUp);
    l.iconSize = QSize(20, 17);
    l.treeCursor = QCursor(Qt::PointingHandCursor);
    l.treeIndent = 20;
    const QColor group(0xff, 0x00, 0xff);
    const QColor procedure(0x80, 0x00, 0x00);
    const struct {
        const char* text;
        int level;
    } rows[] = { { "Sistema de Documentación", -1 }, { "Procesos", 2 }, { "Documentación", 3 },
        { "Asistente para Ayudas", 3 }, { "Consultas", 2 }, { "Propuestas", 3 }, { "Aplicaciones", 3 },
        { "Modificaciones", 3 }, { "Actualizaciones", 3 }, { "Empleados", 3 }, { "Registro", 2 }, { "Aplicaciones", 3 },
        { "Clientes", 3 }, { "Funcionarios", 3 }, { "Propuestas", 3 }, { "Administración", 2 },
        { "Instalación de Archivos", 3 }, { "Variables Generales de Usuario", 3 } };
    for (const auto& row : rows) {
        QColor colour = row.level == 2 ? group : row.level == 3 ? procedure : QColor();
        l.rows.push_back({ QString::fromUtf8(row.text), row.level, colour });
    }
    return l;
}

// Like the host frame.
std::unique_ptr<QMainWindow> likeFrame()
{
    auto frame = std::make_unique<QMainWindow>();
    frame->setWindowTitle(QString::fromUtf8("Sistema de Documentación — admin (SISDOC)"));
    auto* openTree = new QAction(frame->style()->standardIcon(QStyle::SP_DirOpenIcon),
        QString::fromUtf8("Árbol de &Documentación"), frame.get());
    auto* showTree = new QAction(
        frame->style()->standardIcon(QStyle::SP_ArrowUp), QString::fromUtf8("&Mostrar árbol"), frame.get());
    auto* quit = new QAction("&Salir", frame.get());
    QObject::connect(quit, &QAction::triggered, frame.get(), &QMainWindow::close);
    QMenu* system = frame->menuBar()->addMenu("&Sistema");
    system->addAction(openTree);
    system->addAction(showTree);
    system->addSeparator();
    system->addAction(quit);
    QToolBar* tools = frame->addToolBar("Herramientas");
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->addAction(openTree);
    tools->addAction(showTree);
    auto* centre = new QWidget;
    auto* layout = new QVBoxLayout(centre);
    auto* heading = new QLabel(QString::fromUtf8("<h2>Sistema de Documentación</h2>"));
    heading->setAlignment(Qt::AlignCenter);
    auto* session = new QLabel(QString::fromUtf8("Usuario: <b>admin</b> — Aplicación: <b>SISDOC</b>"));
    session->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(heading);
    layout->addWidget(session);
    layout->addStretch();
    frame->setCentralWidget(centre);
    frame->statusBar()->addWidget(new QLabel(QString::fromUtf8("Sesión de admin iniciada")), 1);
    frame->resize(640, 420);
    return frame;
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto frame = likeFrame();
    frame->show();
    std::unique_ptr<QWidget> tree(bench::bareTreeWindow(likeTreeWindow(frame->style())));
    return app.exec();
}
