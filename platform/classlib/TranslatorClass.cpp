#include "TranslatorClass.h"

#include "PoFile.h"

#include "runtime/Cp1252.h"
#include "runtime/FixedString.h"
#include "runtime/Trace.h"
#include "runtime/Translation.h"
#include "runtime/UserFolders.h"
#include "runtime/Window.h"

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSystemLanguage = "es";
constexpr std::string_view kEditedWhenSystem = "en";

std::mutex g_choiceMutex;
TranslatorClass::LanguageChoice g_choice;

std::string catalogueFile(const std::string& folder, const std::string& language)
{
    if (folder.empty() || language.empty())
        return {};
    return (fs::path(folder) / (language + ".po")).string();
}

// When a file was last changed and how long it is; all zero when it is not there.
struct Stamp {
    time_t seconds = 0;
    long nanoseconds = 0;
    off_t size = 0;
    bool exists = false;
    bool operator==(const Stamp&) const = default;
};

// One stat a file: it is asked for at every translated text.
Stamp stampOf(const std::string& path)
{
    struct stat st { };
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return {};
    return { st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size, true };
}

// Reads `path` into `into`; a fault is traced and given back.
rt::Result<void> readInto(Catalogue& into, const std::string& path)
{
    if (path.empty())
        return {};
    rt::Result<Catalogue> read = readPoFile(path);
    if (read) {
        into.merge(*read);
        return {};
    }
    // The message is UTF-8; the trace quotes the system's own texts.
    rt::trace::write("ERROR", "TranslatorClass: " + rt::trace::quote(rt::fromUtf8(read.error().message)));
    return read.error();
}

std::string effectiveUserFolder(const TranslatorClass::LanguageChoice& choice)
{
    return choice.userFolder.empty() ? TranslatorClass::defaultUserFolder() : choice.userFolder;
}

class CatalogueTranslation : public rt::Translation {
public:
    CatalogueTranslation(std::shared_ptr<const Catalogue> catalogue, std::string context)
        : m_catalogue(std::move(catalogue))
        , m_context(std::move(context))
    {
    }
    std::string shown(std::string_view text) const override { return m_catalogue->translate(m_context, text); }

private:
    std::shared_ptr<const Catalogue> m_catalogue;
    std::string m_context;
};

}

// The files last read and the catalogue made of them.
struct TranslatorClass::Files {
    std::string language;
    std::string systemPath;
    std::string userPath;
    Stamp system;
    Stamp user;
    bool built = false;
    std::shared_ptr<const Catalogue> catalogue = std::make_shared<const Catalogue>();
};

TranslatorClass::TranslatorClass() = default;
TranslatorClass::~TranslatorClass() = default;

void TranslatorClass::Init()
{
    rt::trace::write("CALL", "TranslatorClass.Init");
    std::lock_guard lock(m_mutex);
    m_added = Catalogue {};
    m_files.reset();
    m_initialised = true;
}

void TranslatorClass::Kill()
{
    rt::trace::write("CALL", "TranslatorClass.Kill");
    std::lock_guard lock(m_mutex);
    m_added = Catalogue {};
    m_files.reset();
    m_initialised = false;
}

bool TranslatorClass::isInitialised() const
{
    std::lock_guard lock(m_mutex);
    return m_initialised;
}

void TranslatorClass::AddTranslation(std::string_view text, std::string_view translated)
{
    std::lock_guard lock(m_mutex);
    m_added.set({}, text, translated);
    m_files.reset();
}

std::shared_ptr<const Catalogue> TranslatorClass::catalogue() const
{
    const LanguageChoice choice = chosenLanguage();
    std::lock_guard lock(m_mutex);
    if (!m_initialised)
        return std::make_shared<const Catalogue>();
    const bool translated = !choice.language.empty() && !isSystemLanguage(choice.language);
    const std::string systemPath = translated ? catalogueFile(choice.systemFolder, choice.language) : std::string();
    const std::string userPath = translated ? catalogueFile(effectiveUserFolder(choice), choice.language)
                                            : std::string();
    const Stamp system = stampOf(systemPath);
    const Stamp user = stampOf(userPath);
    Files& f = m_files ? *m_files : *(m_files = std::make_unique<Files>());
    const bool fresh = f.built && f.language == choice.language && f.systemPath == systemPath && f.userPath == userPath
        && f.system == system && f.user == user;
    if (!fresh) {
        Catalogue merged;
        // A file that cannot be read is left out (and traced); the other still counts.
        if (system.exists)
            (void)readInto(merged, systemPath);
        if (user.exists)
            (void)readInto(merged, userPath);
        merged.merge(m_added);
        f.language = choice.language;
        f.systemPath = systemPath;
        f.userPath = userPath;
        f.system = system;
        f.user = user;
        f.built = true;
        f.catalogue = std::make_shared<const Catalogue>(std::move(merged));
    }
    return f.catalogue;
}

std::string TranslatorClass::Translate(std::string_view text) const { return Translate({}, text); }

std::string TranslatorClass::Translate(std::string_view context, std::string_view text) const
{
    return catalogue()->translate(context, text);
}

std::size_t TranslatorClass::translationCount() const { return catalogue()->size(); }

void TranslatorClass::TranslateWindow(rt::Window& window)
{
    std::shared_ptr<const Catalogue> in = catalogue();
    if (in->empty())
        return;
    window.setTranslation(std::make_shared<CatalogueTranslation>(
        std::move(in), Catalogue::windowContext(window.resource(), window.decl().structure)));
}

bool TranslatorClass::isLanguageCode(std::string_view code)
{
    if (code.size() < 2 || code.size() > 3)
        return false;
    for (char c : code) {
        if (c < 'a' || c > 'z')
            return false;
    }
    return true;
}

bool TranslatorClass::isSystemLanguage(std::string_view code) { return code == kSystemLanguage; }

bool TranslatorClass::ChooseLanguage(LanguageChoice choice)
{
    if (!choice.language.empty() && !isLanguageCode(choice.language))
        return false;
    rt::trace::write("CALL", "TranslatorClass.ChooseLanguage language=" + rt::trace::quote(choice.language));
    std::lock_guard lock(g_choiceMutex);
    g_choice = std::move(choice);
    return true;
}

TranslatorClass::LanguageChoice TranslatorClass::chosenLanguage()
{
    std::lock_guard lock(g_choiceMutex);
    return g_choice;
}

std::string TranslatorClass::defaultUserFolder()
{
    const std::string data = rt::userDataFolder();
    return data.empty() ? std::string() : data + "/translations";
}

std::string TranslatorClass::editedLanguage()
{
    const std::string language = chosenLanguage().language;
    return language.empty() || isSystemLanguage(language) ? std::string(kEditedWhenSystem) : language;
}

std::string TranslatorClass::userCatalogueFile()
{
    return catalogueFile(effectiveUserFolder(chosenLanguage()), editedLanguage());
}

rt::Result<Catalogue> TranslatorClass::editedCatalogue()
{
    Catalogue merged;
    RT_TRY(readInto(merged, catalogueFile(chosenLanguage().systemFolder, editedLanguage())));
    RT_TRY(readInto(merged, userCatalogueFile()));
    return merged;
}

rt::Result<void> TranslatorClass::SaveTranslation(
    std::string_view context, std::string_view text, std::string_view translation)
{
    const std::string path = userCatalogueFile();
    if (path.empty())
        return rt::Error { PoError::Unwritable,
            "No hay carpeta para el catálogo propio del usuario: no están definidas XDG_DATA_HOME ni HOME." };
    // Whatever the user's file holds stays: one that cannot be read is not
    // overwritten, and what another process saved meanwhile is kept.
    return updatePoFile(path, editedLanguage(), [&](Catalogue& own) -> rt::Result<void> {
        if (rt::CLIP(translation).empty())
            own.erase(context, text);
        else
            own.set(context, text, rt::CLIP(translation));
        rt::trace::write("CALL",
            "TranslatorClass.SaveTranslation context=" + rt::trace::quote(context) + " text=" + rt::trace::quote(text)
                + " file=" + rt::trace::quote(rt::fromUtf8(path)));
        return {};
    });
}
