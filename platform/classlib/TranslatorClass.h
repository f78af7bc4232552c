#pragma once

// A translator of window texts: the catalogue of the language the user
// chose, applied to each window as it opens.
//
// The language is chosen once for the process (ChooseLanguage; the host
// does it at start). Its catalogue is the system's file <language>.po in
// the system's folder, the user's own file of the same name (in
// $XDG_DATA_HOME/qurvo/translations, ~/.local/share/qurvo/translations by
// default) over it, and what AddTranslation added over both. Spanish, the
// system's own language, needs none: with it, the default, nothing is
// translated but what AddTranslation added. The files are read as a window
// opens, and again whenever one has changed, so a translation saved with
// SaveTranslation shows from the next opening of its window on. A file that
// cannot be read is traced and left out; it never keeps a window from
// opening.
//
// Texts are Windows-1252 and matched exactly, trailing blanks ignored
// (Catalogue.h). Every call is safe from any thread.

#include "Catalogue.h"
#include "ClassLib.h"

#include "runtime/Result.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace rt {
class Window;
}

class CL_API TranslatorClass {
public:
    struct LanguageChoice {
        std::string language;     // "en"; empty or "es": the system's own
        std::string systemFolder; // the catalogues that come with the system
        std::string userFolder;   // the user's own; empty: defaultUserFolder()
    };

    TranslatorClass();
    virtual ~TranslatorClass();
    // Init starts with no translations of its own; Kill forgets them. A
    // translator that is not initialised translates nothing.
    void Init();
    void Kill();
    bool isInitialised() const;

    void AddTranslation(std::string_view text, std::string_view translated);
    // `text` in the chosen language: everywhere, or in the window of `context`.
    std::string Translate(std::string_view text) const;
    std::string Translate(std::string_view context, std::string_view text) const;
    std::size_t translationCount() const;

    // Gives `window` the translation of its texts (Window::setTranslation),
    // its own entries being those of its resource and structure; leaves it
    // untranslated when there is nothing to translate.
    void TranslateWindow(rt::Window& window);
    // The catalogue in force now, the files read again if they changed.
    std::shared_ptr<const Catalogue> catalogue() const;

    // The process's language. False, changing nothing, for a language that
    // is no language code (two or three small letters).
    static bool ChooseLanguage(LanguageChoice choice);
    static LanguageChoice chosenLanguage();
    static bool isLanguageCode(std::string_view code);
    static bool isSystemLanguage(std::string_view code);
    static std::string defaultUserFolder();

    // What the translator's tool works on: the chosen language, or English
    // while the system speaks its own; the user's file of it; and its
    // catalogue as it stands (the system's file and the user's over it).
    static std::string editedLanguage();
    static std::string userCatalogueFile();
    static rt::Result<Catalogue> editedCatalogue();
    // Writes `translation` of `text` in the window of `context` into the
    // user's file of editedLanguage(), keeping everything else in it. An
    // empty translation removes the user's own. When the file cannot be
    // read or written nothing is changed (PoFile.h's errors).
    static rt::Result<void> SaveTranslation(
        std::string_view context, std::string_view text, std::string_view translation);

private:
    struct Files;
    mutable std::mutex m_mutex;
    bool m_initialised = false;
    Catalogue m_added;
    mutable std::unique_ptr<Files> m_files;
};
