/*
 * Adds the help menu to the frame and opens its two windows, each at most once at a time. The menu
 * is built without texts, and retranslate() fills them in, at construction and again after a
 * change of language. The windows delete themselves on closing, which sets their QPointers back to
 * null, and that is how showKeys() and showAbout() tell whether to raise a window or make a new
 * one.
 */
#include "HelpMenu.h"

#include "HostLanguage.h"
#include "HostOptions.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace host {

namespace {

// The rows stay in the system's language here and are translated only when shown, so each text
// must match its catalogue entry exactly. The order is the order on screen, and the number of rows
// also sets the height of the keys window.
constexpr std::array kKeys = {
    KeyHelp { "Ctrl+D", "Marco", "Abre el árbol de documentación; si ya está abierto, lo trae al frente" },
    KeyHelp { "Ctrl+M", "Marco", "Muestra el árbol oculto o minimizado" },
    KeyHelp { "Ctrl+K", "Marco, Árbol",
        "Abre el lanzador rápido: busca un procedimiento del árbol por su nombre, su grupo o su código" },
    KeyHelp { "Ctrl+Shift+Q", "Marco",
        "Cierra la sesión sin salir del programa; si hay procedimientos abiertos, pregunta antes" },
    KeyHelp { "Ctrl+Q", "Marco", "Sale del programa; si hay procedimientos abiertos, pregunta antes" },
    KeyHelp { "F1", "Marco", "Muestra estas teclas" },
    KeyHelp { "Intro", "Árbol", "En una fila de procedimiento, lo inicia; en el campo de búsqueda, busca el texto" },
    KeyHelp { "Izquierda, -", "Árbol", "Cierra la rama; en una fila de procedimiento, va a su grupo" },
    KeyHelp { "Derecha, +", "Árbol", "Abre la rama" },
    KeyHelp { "Arriba, Abajo", "Árbol", "Pasan de una fila a otra" },
    KeyHelp { "Tab", "Árbol", "Pasa al control siguiente" },
    KeyHelp { "Alt+F11", "Árbol", "Lista los textos traducibles de la ventana y sus traducciones" },
    KeyHelp { "Alt+F12", "Árbol", "Define qué controles de la ventana puede usar cada grupo" },
    KeyHelp { "Ctrl+B", "Lanzador", "Fija el procedimiento elegido entre los favoritos, o lo quita" },
    KeyHelp { "Esc", "Ventanas pequeñas", "Cierra la ventana" },
};

}

// The span points into a constant with static storage, so callers may keep it.
std::span<const KeyHelp> keyHelp() { return kKeys; }

HelpMenu::HelpMenu(QMainWindow& frame)
    : QObject(&frame)
    , m_frame(frame)
{
    m_menu = frame.menuBar()->addMenu(QString());
    m_menu->setObjectName("help");
    m_keys = m_menu->addAction(QString());
    m_keys->setObjectName("keys");
    m_keys->setShortcut(QKeySequence(Qt::Key_F1));
    m_menu->addSeparator();
    m_about = m_menu->addAction(QString());
    m_about->setObjectName("about");
    connect(m_keys, &QAction::triggered, this, &HelpMenu::showKeys);
    connect(m_about, &QAction::triggered, this, &HelpMenu::showAbout);
    // Needed here because the menu and both actions were created with empty texts.
    retranslate();
}

// Changes the menu alone: a keys window or about box that is already open keeps the texts it was
// made with.
void HelpMenu::retranslate()
{
    m_menu->setTitle(translated("A&yuda"));
    m_keys->setText(translated("&Teclas"));
    m_keys->setStatusTip(translated("Las teclas del marco y del árbol"));
    m_about->setText(translated("&Acerca de"));
    m_about->setStatusTip(translated("La versión del programa"));
}

// A window of its own beside the frame, which the person may keep open.
void HelpMenu::showKeys()
{
    if (m_keysWindow) {
        m_keysWindow->raise();
        m_keysWindow->activateWindow();
        return;
    }
    auto* window = new QDialog(&m_frame);
    window->setObjectName("keys-window");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(translated("Teclas"));
    auto* list = new QTreeWidget;
    list->setObjectName("keys-list");
    list->setRootIsDecorated(false);
    list->setHeaderLabels({ translated("Teclas"), translated("Dónde"), translated("Qué hacen") });
    for (const KeyHelp& k : kKeys) {
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, translated(QString::fromUtf8(k.keys)));
        row->setText(1, translated(QString::fromUtf8(k.where)));
        row->setText(2, translated(QString::fromUtf8(k.what)));
    }
    // Every text whole: the window as wide as its longest row, on the screen.
    list->setTextElideMode(Qt::ElideNone);
    // With no bar to scroll sideways, the width worked out below has to hold the three columns in
    // full.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int wide = 0;
    for (int column = 0; column < 3; ++column) {
        // Measured after the rows are in, since the width comes from the contents, and in the
        // language just translated to.
        list->resizeColumnToContents(column);
        wide += list->columnWidth(column);
    }
    // The last column takes up whatever width is left over, so no empty strip shows at the right.
    list->header()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(translated("&Cerrar"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(list);
    layout->addWidget(buttons);
    const QFontMetrics metrics(list->font());
    QSize size(wide + 8 * metrics.averageCharWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
        metrics.height() * (static_cast<int>(kKeys.size()) + 7));
    // At most nine tenths of the usable screen: with 1920 by 1080 available, no more than 1728 by
    // 972. The list scrolls vertically if the rows then do not fit.
    if (const QScreen* screen = m_frame.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    window->resize(size);
    m_keysWindow = window;
    window->show();
}

void HelpMenu::showAbout()
{
    if (m_aboutBox) {
        m_aboutBox->raise();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, translated("Acerca de"),
        translated("<b>Sistema de Documentación</b><br>QURVO, versión " + version()), QMessageBox::NoButton, &m_frame);
    box->setObjectName("about-box");
    box->setInformativeText(
        translated("El lanzador de los procedimientos del Sistema de Documentación y de sus módulos."));
    box->addButton(translated("&Aceptar"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_aboutBox = box;
    // open() blocks only the frame and returns at once, so no nested event loop runs here; the
    // keys window uses show() and blocks nothing.
    box->open();
}

}
