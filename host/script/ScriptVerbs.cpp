/*
 * Holds the table that ties each script step's name to its argument rule, its help text and the
 * ScriptRunner method that carries it out. The other lookups go through scriptVerbs(): findVerb()
 * gives the entry for a full name, isVerbGroup() tells whether a word can begin a longer name, and
 * scriptHelp() lists the entries in table order. No step runs from here; a caller takes the
 * entry's `run` pointer and calls it on its runner. A new step needs one entry and a method of the
 * same signature, and no change to the lookups.
 */
#include "ScriptVerbs.h"

#include "ScriptRunner.h"

#include <array>

namespace host {

namespace {

using R = ScriptRunner;
// An entry marked None has an empty usage text and one marked Needs a filled one. scriptHelp()
// goes by the text and not by the mark, so the two must agree.
constexpr Argument None = Argument::None;
constexpr Argument Needs = Argument::Required;
// Keys goes on the steps whose argument ends up as text in a field: login, new-password, find,
// fill and quick-type. The steps that press key combinations (key, quick-key, frame-key) are
// Plain, because their argument names keys and is not typed out.
constexpr Typed Keys = Typed::Yes;
constexpr Typed Plain = Typed::No;

// The length is passed along because a string_view need not end in a null, and UTF-8 is named
// because the table holds accented text such as "Árbol".
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}

std::span<const Verb> scriptVerbs()
{
    // Built on the first call and kept until the program ends, with its size deduced from the
    // entries. Names must be unique, since findVerb() stops at the first match. Handlers of verbs
    // without an argument take a string too, so that one member pointer type fits the whole table.
    static const std::array verbs {
        Verb { "login", Needs, Keys, "USER [wrong]",
            "type USER and the password from --password-file (\"wrong\": a made-up one) and press \"Entrar\"",
            &R::login },
        Verb { "new-password", Needs, Keys, "PASSWORD",
            "type PASSWORD twice where the login window asks for a new one and press \"Entrar\"", &R::newPassword },
        Verb { "wait tree", None, Plain, "", "until the tree window is open and set up", &R::waitTree },
        Verb { "wait tree-refused", None, Plain, "", "until the tree window has been refused", &R::waitTreeRefused },
        Verb { "wait tree-ended", None, Plain, "", "until the tree's thread has ended", &R::waitTreeEnded },
        Verb { "wait hidden", None, Plain, "", "until the tree is hidden", &R::waitHidden },
        Verb { "wait shown", None, Plain, "", "until the tree is shown again", &R::waitShown },
        Verb { "wait question", None, Plain, "", "until a question or a message box is open", &R::waitQuestion },
        Verb { "wait windows", Needs, Plain, "N", "until N runtime windows are open", &R::waitWindows },
        Verb { "wait window", Needs, Plain, "TITLE", "until the window TITLE is shown", &R::waitWindow },
        Verb { "wait closed", Needs, Plain, "TITLE", "until the window TITLE has closed and its procedure ended",
            &R::waitClosed },
        Verb { "find", Needs, Keys, "TEXT", "type TEXT into the tree's search field and press Enter", &R::find },
        Verb { "expand", None, Plain, "", "press \"Expandir Todo\"", &R::expand },
        Verb { "collapse", None, Plain, "", "press \"Contraer Todo\"", &R::collapse },
        Verb { "hide", None, Plain, "", "press the tree's hide button", &R::hide },
        Verb { "launch", Needs, Plain, "TEXT", "double-click the tree row TEXT", &R::launch },
        Verb { "rows", None, Plain, "", "print every row of the tree as \"ROW <depth> <text>\"", &R::rows },
        Verb { "key", Needs, Plain, "KEYS", "press KEYS (e.g. Alt+F12) in the tree window", &R::key },
        Verb { "answer", Needs, Plain, "yes|no|cancel|ok", "answer the open question", &R::answer },
        Verb { "close", Needs, Plain, "TITLE|tree", "close the runtime window TITLE (or the tree) from its title bar",
            &R::closeWindow },
        Verb { "choose", Needs, Plain, "TEXT",
            "click the list row starting with TEXT in the newest window but the tree", &R::choose },
        Verb { "fill", Needs, Keys, "N TEXT",
            "type TEXT into the N-th entry field of the newest window but the tree "
            "and press Enter",
            &R::fill },
        Verb { "press", Needs, Plain, "TEXT", "click the button TEXT of the newest window but the tree", &R::press },
        Verb { "wait status", Needs, Plain, "TEXT", "until the frame's status line contains TEXT", &R::waitStatus },
        Verb { "wait file", Needs, Plain, "PATH", "until the file PATH exists (another program's sign)", &R::waitFile },
        Verb { "language", Needs, Plain, "CODE",
            "speak CODE (es, en, locale): the frame at once, each runtime window "
            "from its next opening",
            &R::language },
        Verb { "texts", None, Plain, "", "print every text of every visible window as \"TEXT <text>\"", &R::texts },
        Verb { "quick", None, Plain, "", "press Ctrl+K in the frame, until the quick launcher is open", &R::quick },
        Verb { "quick-type", Needs, Keys, "TEXT", "type TEXT, key by key, into the quick launcher's field",
            &R::quickType },
        Verb { "quick-key", Needs, Plain, "KEYS",
            "press KEYS (Return, Ctrl+B, Escape) in the quick launcher, until it has acted", &R::quickKey },
        Verb { "quick-rows", None, Plain, "",
            "print every row of the quick launcher as \"QUICK <*|-> <procedure> | <code>\"", &R::quickRows },
        Verb { "wait quick-row", Needs, Plain, "[*|-] TEXT",
            "until the quick launcher lists a row starting with TEXT (with * a favourite, with - not one)",
            &R::waitQuickRow },
        Verb { "open-tree", None, Plain, "", "the frame's \"Árbol de Documentación\"", &R::openTree },
        Verb { "show-tree", None, Plain, "", "the frame's \"Mostrar árbol\"", &R::showTree },
        Verb { "help", Needs, Plain, "keys|about|close",
            "the frame's \"Ayuda\": its keys, \"Acerca de\", or close what it opened", &R::help },
        Verb { "administer", None, Plain, "",
            "the frame's \"Usuarios y permisos…\", once shown, until its window lists the users", &R::administer },
        Verb { "expect logged-in", None, Plain, "", "somebody is logged in", &R::expectLoggedIn },
        Verb { "expect login-refused", None, Plain, "", "the login window says the log-in was refused",
            &R::expectLoginRefused },
        Verb { "expect status", Needs, Plain, "TEXT", "the frame's status line contains TEXT", &R::expectStatus },
        Verb { "expect control-status", Needs, Plain, "TEXT", "the status line shows the control's text TEXT",
            &R::expectControlStatus },
        Verb {
            "expect question", Needs, Plain, "TEXT", "the open question or message box says TEXT", &R::expectQuestion },
        Verb { "status", None, Plain, "", "print the frame's status line as \"STATUS <text>\"", &R::status },
        Verb { "snap", Needs, Plain, "NAME", "save a picture of every visible window (with --tour DIR)", &R::snap },
        Verb { "theme", Needs, Plain, "dark|light", "draw every window in a dark palette (Fusion), or as before",
            &R::theme },
        Verb { "logoff", None, Plain, "",
            "the frame's \"Cerrar sesión\" (while a procedure window is open, \"answer\" its question)", &R::logOff },
        Verb { "wait logged-off", None, Plain, "", "until the session has closed and the login window is back",
            &R::waitLoggedOff },
        Verb { "frame-key", Needs, Plain, "KEYS", "press KEYS (e.g. Ctrl+Q) in the frame", &R::frameKey },
        Verb {
            "quit", None, Plain, "", "end the program as the frame's \"Salir\" does, without its question", &R::quit },
    };
    // Static storage is what lets the span, and the pointers findVerb() hands out, outlive this
    // call; a local array would leave them dangling.
    return verbs;
}

// Compares whole names, with regard to case: "wait tree" is found, while "wait" alone or "Wait
// tree" gives nullptr. The entry belongs to the table and must not be freed.
const Verb* findVerb(const QString& name)
{
    for (const Verb& v : scriptVerbs()) {
        if (text(v.name) == name)
            return &v;
    }
    return nullptr;
}

bool isVerbGroup(const QString& word)
{
    for (const Verb& v : scriptVerbs()) {
        // The added space makes the word end where the name's first word ends: "wait" fits "wait
        // tree", but "quick" does not fit "quick-type" and so is no group, only a verb. An empty
        // word gives false, as no name begins with a space.
        if (text(v.name).startsWith(word + ' '))
            return true;
    }
    return false;
}

QString scriptHelp()
{
    QString help = "Steps of a scripted session (--script FILE), one per line; '#' starts a comment:\n";
    for (const Verb& v : scriptVerbs()) {
        QString call = text(v.name);
        if (!v.usage.empty())
            call += ' ' + text(v.usage);
        // Pads the call to 28 characters so that the help texts line up: "login USER [wrong]" has
        // 18 and gets ten blanks. A longer call would not be cut, only push its own help text to
        // the right.
        help += "  " + call.leftJustified(28) + ' ' + text(v.help) + '\n';
    }
    return help;
}

}
