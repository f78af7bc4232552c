#pragma once

// The language the whole session speaks, one at a time.
//
// Spanish is the system's own language and the default whatever the
// locale; `--lang` (or the setting lang=) chooses another, and the user's
// locale chooses only when the setting says "locale" (its language, when a
// catalogue of it is there; Spanish otherwise). Applying a language
// chooses it for every module's translator (TranslatorClass: the windows
// opened from then on), loads Qt's own translations of it (standard
// buttons, menus and dialogs; Debian's qt6-translations-l10n) and, for a
// language other than the system's, the translator of the frame's own
// texts, which reads the same catalogue. Qt then tells every widget that
// the language changed.
//
// The frame's texts go through translated(): the system's own (Spanish,
// UTF-8) text in, the session's language out; a text put together from
// pieces is translated through the catalogue's templates.

#include <QString>
#include <QStringList>

#include <memory>

class QTranslator;

namespace host {

// The language `option` stands for: "locale" resolved, anything else as it is.
QString resolveLanguage(const QString& option);
// Where the catalogues that come with the system are: share/qurvo/translations
// in the first folder above the program's own that has it (bin/ in the
// build tree and the installed program, the private library folder for the
// scripted-session driver).
QString systemCatalogueFolder();

QString translated(const QString& systemText);

// The languages there are: the system's own first, then those with a
// catalogue (the system's or the user's own), sorted.
QStringList availableLanguages();
// Whether `language` (resolved) can be spoken: the system's, or one with a catalogue.
bool canSpeak(const QString& language);
// Chooses `language` (resolved) for every module's translator, without Qt:
// what the program says before its windows exist speaks it too.
void chooseModulesLanguage(const QString& language);
// `systemText` (UTF-8) through the modules' translator, in the language chosen.
QString translatedByModules(const QString& systemText);

class HostLanguage {
public:
    HostLanguage();
    ~HostLanguage();
    HostLanguage(const HostLanguage&) = delete;
    HostLanguage& operator=(const HostLanguage&) = delete;

    // Must be called on the GUI thread, with the application made.
    void apply(const QString& language);
    // The session's language, while one lives (for the scripted step that changes it).
    static HostLanguage* active();
    QString language() const { return m_language; }

private:
    QString m_language;
    std::unique_ptr<QTranslator> m_qt;
    std::unique_ptr<QTranslator> m_frame;
};

}
