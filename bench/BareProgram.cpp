// bench_bare_program: the peer of the whole program in the WholeProgram
// benchmark (ProgramBench.cpp), a bare Qt Widgets program without any
// library of the system:
//
//     bench_bare_program DATABASE USER
//
// It opens the same SQLite file as qurvo-host (raw SQLite, one connection
// held for the run) and shows a login window of the same widgets. Its
// "Entrar" checks the password on a thread of its own as the host does: the
// user's salt read, one Argon2id hash of the typed password with it
// (libsodium's crypto_pwhash at the limits the salt names, the interactive
// ones), its SHA-256 digest compared with the stored one. Once the user is
// in, it shows a frame like the host's and, from a plain thread of its own,
// asks the tree's three questions (the rights, the tree's flag, the
// controls' answers for the group) over the held connection, and shows a
// window like the tree window with the rows the user may see. Its frame's
// "Salir" (Ctrl+Q) closes both windows and ends the loop; the connection is
// closed as the program ends. The pixel geometry below is what the tree
// window measures at DejaVu Sans 8.

#include "BareTreeWindow.h"
#include "PeerPassword.h"
#include "PeerQuestions.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <sodium.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kApp = "SISDOC";
constexpr const char* kTree = "QURVO:TREEAPP";

// The menu's rows, with the procedure each offers ("" for a heading), as
// DOLKI stores their names.
struct MenuRow {
    const char* text;
    int level;
    const char* procedure;
};
constexpr MenuRow kRows[] = { { "Sistema de Documentación", -1, "" }, { "Procesos", 2, "" },
    { "Documentación", 3, "BENI:BRWDCM" }, { "Asistente para Ayudas", 3, "YOD:BRWTHY" }, { "Consultas", 2, "" },
    { "Propuestas", 3, "KESUF:SLCPPT" }, { "Aplicaciones", 3, "LONAW:SLCAPL" }, { "Modificaciones", 3, "LONAW:SLCMDF" },
    { "Actualizaciones", 3, "LONAW:SLCMTZ" }, { "Empleados", 3, "ZEP:SLCEMP" }, { "Registro", 2, "" },
    { "Aplicaciones", 3, "LONAW:BRWAPL" }, { "Clientes", 3, "WIFTA:BRWPRO" }, { "Funcionarios", 3, "NOPSY:BRWFUN" },
    { "Propuestas", 3, "KESUF:BRWPPT" }, { "Administración", 2, "" }, { "Instalación de Archivos", 3, "HEVUT:BRWARH" },
    { "Variables Generales de Usuario", 3, "HEVUT:BRWVSV" } };

bench::PeerLayout likeTreeWindow(const QStyle* style, const std::set<std::string>& allowed)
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
    for (const auto& row : kRows) {
        if (*row.procedure && !allowed.contains(row.procedure))
            continue;
        QColor colour = row.level == 2 ? group : row.level == 3 ? procedure : QColor();
        // The tree opens closed under its root, as the tree window does.
        l.rows.push_back({ QString::fromUtf8(row.text), -std::abs(row.level), colour });
    }
    return l;
}

// Like the login window: its fields, the rows of a forced change of
// password hidden, its buttons and the note of the passwords' file.
std::unique_ptr<QDialog> likeLogin(const QString& user, const QString& passwordsFile)
{
    auto login = std::make_unique<QDialog>();
    login->setObjectName("login");
    login->setWindowTitle(QString::fromUtf8("Sistema de Documentación — Entrar"));
    auto* heading = new QLabel(
        QString::fromUtf8("<b>Sistema de Documentación</b><br>Escriba su usuario y su contraseña."));
    auto* name = new QLineEdit(user);
    name->setObjectName("user");
    auto* password = new QLineEdit;
    password->setObjectName("password");
    password->setEchoMode(QLineEdit::Password);
    auto* message = new QLabel;
    message->setStyleSheet("color: #b00020;");
    message->setWordWrap(true);
    message->hide();
    // The rows of a forced change of password, there and hidden.
    auto* fresh = new QLineEdit;
    fresh->setEchoMode(QLineEdit::Password);
    auto* again = new QLineEdit;
    again->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("&Usuario:"), name);
    form->addRow(QString::fromUtf8("&Contraseña:"), password);
    form->addRow(QString::fromUtf8("Contraseña nueva"), fresh);
    form->addRow(QString::fromUtf8("Repítala"), again);
    form->setRowVisible(fresh, false);
    form->setRowVisible(again, false);
    auto* buttons = new QDialogButtonBox;
    QPushButton* enter = buttons->addButton("&Entrar", QDialogButtonBox::AcceptRole);
    enter->setObjectName("enter");
    QPushButton* quit = buttons->addButton("&Salir", QDialogButtonBox::RejectRole);
    enter->setDefault(true);
    QObject::connect(quit, &QPushButton::clicked, login.get(), &QDialog::reject);
    auto* layout = new QVBoxLayout(login.get());
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(message);
    if (!passwordsFile.isEmpty()) {
        auto* hint = new QLabel(QString::fromUtf8("Las contraseñas generadas de los usuarios de demostración están en:"
                                                  "<br><tt>")
            + passwordsFile.toHtmlEscaped() + "</tt>");
        hint->setWordWrap(true);
        hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(hint);
    }
    layout->addWidget(buttons);
    password->setFocus();
    login->setMinimumWidth(420);
    return login;
}

// Like the host frame.
std::unique_ptr<QMainWindow> likeFrame(const QString& user)
{
    auto frame = std::make_unique<QMainWindow>();
    frame->setWindowTitle(QString::fromUtf8("Sistema de Documentación — ") + user + " (SISDOC)");
    auto* openTree = new QAction(frame->style()->standardIcon(QStyle::SP_DirOpenIcon),
        QString::fromUtf8("Árbol de &Documentación"), frame.get());
    openTree->setShortcut(QKeySequence("Ctrl+D"));
    auto* showTree = new QAction(
        frame->style()->standardIcon(QStyle::SP_ArrowUp), QString::fromUtf8("&Mostrar árbol"), frame.get());
    showTree->setShortcut(QKeySequence("Ctrl+M"));
    auto* quit = new QAction("&Salir", frame.get());
    quit->setObjectName("quit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* system = frame->menuBar()->addMenu("&Sistema");
    system->addAction(openTree);
    system->addAction(showTree);
    system->addSeparator();
    system->addAction(quit);
    QToolBar* tools = frame->addToolBar("Herramientas");
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->setMovable(false);
    tools->addAction(openTree);
    tools->addAction(showTree);
    auto* centre = new QWidget;
    auto* layout = new QVBoxLayout(centre);
    auto* heading = new QLabel(QString::fromUtf8("<h2>Sistema de Documentación</h2>"));
    heading->setAlignment(Qt::AlignCenter);
    auto* session = new QLabel(QString::fromUtf8("Usuario: <b>") + user + "</b> — Aplicación: <b>SISDOC</b>");
    session->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(heading);
    layout->addWidget(session);
    layout->addStretch();
    frame->setCentralWidget(centre);
    frame->statusBar()->addWidget(new QLabel(QString::fromUtf8("Sesión de ") + user + " iniciada"), 1);
    frame->resize(640, 420);
    return frame;
}

// The held connection, with a prepared statement per question.
class Store {
public:
    explicit Store(const std::string& file)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        const std::pair<const char*, sqlite3_stmt**> statements[] = {
            { "SELECT password_salt FROM dolki_users WHERE name = ?1", &m_salt },
            { "SELECT state, must_change, password_check, grp FROM dolki_users WHERE name = ?1", &m_user },
            { bench::kRightsQuestion, &m_rights },
            { bench::kFlagQuestion, &m_flag },
            { bench::kAnswersQuestion, &m_answers },
        };
        m_ready = true;
        for (auto [text, statement] : statements)
            m_ready = sqlite3_prepare_v2(m_db, text, -1, statement, nullptr) == SQLITE_OK && m_ready;
    }
    ~Store()
    {
        for (auto* statement : { m_salt, m_user, m_rights, m_flag, m_answers })
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    bool ready() const { return m_ready; }

    // The check of LOGIN: the group when the password is the user's.
    std::optional<std::string> check(const std::string& name, const std::string& password)
    {
        std::string salt, state, stored, group;
        bool mustChange = true;
        bench::sqlite::run(m_salt, { name.c_str() }, [&](sqlite3_stmt* s) { salt = bench::sqlite::text(s, 0); });
        const std::string proof = bench::proofOf(salt, password);
        bench::sqlite::run(m_user, { name.c_str() }, [&](sqlite3_stmt* s) {
            state = bench::sqlite::text(s, 0);
            mustChange = sqlite3_column_int64(s, 1) != 0;
            stored = bench::sqlite::text(s, 2);
            group = bench::sqlite::text(s, 3);
        });
        if (proof.empty() || state != "activo" || mustChange || stored.size() != 64)
            return std::nullopt;
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(proof.data()), proof.size());
        char hex[sizeof digest * 2 + 1];
        sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
        if (sodium_memcmp(hex, stored.data(), 64) != 0)
            return std::nullopt;
        return group;
    }

    struct Tree {
        std::set<std::string> allowed;
        std::string flag;
        std::map<std::string, std::string> answers;
    };
    Tree tree(const std::string& name, const std::string& group)
    {
        Tree t;
        std::map<std::string, bool> own, shared;
        bench::sqlite::run(m_rights, { name.c_str(), kApp }, [&](sqlite3_stmt* s) {
            (sqlite3_column_int64(s, 2) ? own : shared)[bench::sqlite::text(s, 0)] = sqlite3_column_int64(s, 1) != 0;
        });
        t.allowed = bench::allowedOf(own, shared);
        bench::sqlite::run(m_flag, { kApp, kTree }, [&](sqlite3_stmt* s) { t.flag = bench::sqlite::text(s, 0); });
        if (t.flag == "1")
            bench::sqlite::run(m_answers, { kApp, kTree, group.c_str() },
                [&](sqlite3_stmt* s) { t.answers[bench::sqlite::text(s, 0)] = bench::sqlite::text(s, 1); });
        return t;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_ready = false;
    sqlite3_stmt* m_salt = nullptr;
    sqlite3_stmt* m_user = nullptr;
    sqlite3_stmt* m_rights = nullptr;
    sqlite3_stmt* m_flag = nullptr;
    sqlite3_stmt* m_answers = nullptr;
};

// The session: the login, then the frame and the tree.
class Session {
public:
    Session(Store& store, const QString& user, const QString& passwordsFile)
        : m_store(store)
        , m_login(likeLogin(user, passwordsFile))
    {
        auto* enter = m_login->findChild<QPushButton*>("enter");
        QObject::connect(enter, &QPushButton::clicked, [this] { checkPassword(); });
        QObject::connect(m_login.get(), &QDialog::rejected, qApp, &QCoreApplication::quit);
        m_login->show();
    }
    ~Session()
    {
        for (auto* worker : { &m_checker, &m_asker }) {
            if (worker->joinable())
                worker->join();
        }
    }

private:
    void checkPassword()
    {
        if (m_checker.joinable())
            return;
        auto* userField = m_login->findChild<QLineEdit*>("user");
        auto* passwordField = m_login->findChild<QLineEdit*>("password");
        m_user = userField->text().trimmed();
        std::string password = passwordField->text().toStdString();
        passwordField->clear();
        m_login->findChild<QPushButton*>("enter")->setEnabled(false);
        m_checker = std::thread([this, password = std::move(password)]() mutable {
            auto group = m_store.check(m_user.toStdString(), password);
            sodium_memzero(password.data(), password.size());
            QMetaObject::invokeMethod(
                qApp,
                [this, group] {
                    m_checker.join();
                    if (group)
                        loggedIn(*group);
                    else
                        m_login->findChild<QPushButton*>("enter")->setEnabled(true);
                },
                Qt::QueuedConnection);
        });
    }
    void loggedIn(const std::string& group)
    {
        m_frame = likeFrame(m_user);
        for (QAction* action : m_frame->findChildren<QAction*>()) {
            if (action->objectName() == "quit")
                QObject::connect(action, &QAction::triggered, [this] { quit(); });
        }
        // The tree's questions on a thread of their own while the frame comes up.
        m_asker = std::thread([this, group] {
            auto answers = std::make_shared<Store::Tree>(m_store.tree(m_user.toStdString(), group));
            QMetaObject::invokeMethod(
                qApp,
                [this, answers] {
                    m_asker.join();
                    m_tree.reset(bench::bareTreeWindow(likeTreeWindow(m_frame->style(), answers->allowed)));
                },
                Qt::QueuedConnection);
        });
        m_frame->show();
        m_login->hide();
    }
    void quit()
    {
        m_tree.reset();
        m_frame->close();
        QCoreApplication::quit();
    }

    Store& m_store;
    std::unique_ptr<QDialog> m_login;
    std::unique_ptr<QMainWindow> m_frame;
    std::unique_ptr<QWidget> m_tree;
    QString m_user;
    std::thread m_checker;
    std::thread m_asker;
};

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATABASE USER\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    if (sodium_init() < 0)
        return 1;
    Store store(argv[1]);
    if (!store.ready()) {
        std::fprintf(stderr, "%s: cannot open the database %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::filesystem::path passwords = std::filesystem::path(argv[1]).parent_path() / "demo-passwords.txt";
    Session session(store, QString::fromLocal8Bit(argv[2]),
        std::filesystem::exists(passwords) ? QString::fromStdString(passwords.string()) : QString());
    return app.exec();
}
