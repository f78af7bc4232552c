#pragma once

// A scripted session: one step per line, the verb first; blank lines and
// lines starting with '#' are skipped. The steps act on the windows as a
// user would (typing, clicking, pressing keys) and wait, each with a
// generous deadline, for what the user would wait to see.
//
//   login USER [wrong]   type USER and the password from --password-file
//                        ("wrong": a made-up one) and press "Entrar"
//   wait tree | tree-refused | tree-ended | hidden | shown | question | windows N
//   wait window TITLE | closed TITLE
//   find TEXT            type TEXT into the search field and press Enter
//   expand | collapse | hide   press "Expandir Todo", "Contraer Todo", the hide button
//   launch TEXT          double-click the tree row TEXT
//   rows                 print every row of the tree as "ROW <depth> <text>"
//   key KEYS             press KEYS (e.g. Alt+F12) in the tree window
//   answer yes|no|cancel|ok   answer the open question
//   close TITLE | tree   close the runtime window TITLE (or the tree) from its title bar
//   language CODE        speak CODE (es, en, locale) from now on: the frame at
//                        once, each runtime window from its next opening
//   texts                print every text of every visible window as "TEXT <text>"
//   open-tree | show-tree     the frame's "Árbol de Documentación", "Mostrar árbol"
//   expect logged-in | login-refused | status TEXT
//   status               print the frame's status line as "STATUS <text>"
//   snap NAME            save a picture of every visible window (with --tour DIR)
//   quit                 end the session as the frame's "Salir" does

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace host {

struct Step {
    int line = 0;
    QString verb;
    QString rest; // everything after the verb, trimmed
    QString source;
};

struct ParsedScript {
    std::vector<Step> steps;
    QString error; // empty when every line was understood
};

ParsedScript parseScript(const QString& text);

// The tour `make run` shows when there is no display.
QString tourScript();

}
