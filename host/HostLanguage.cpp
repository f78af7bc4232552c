/*
 * Chooses the language of the session and puts the host's own texts through the same catalogues as
 * the modules'. apply() sets the modules' language, then installs up to two Qt translators: Qt's
 * own texts, and a FrameTranslator over TranslatorClass. From then on translated() asks Qt, which
 * asks those. Texts already on screen do not change by themselves; whoever shows them must ask
 * again.
 */
#include "HostLanguage.h"

#include "LauncherLibrary.h"

#include "classlib/TranslatorClass.h"
#include "runtime/Cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace host {

namespace {

constexpr const char* kContext = "host";

// The frame's texts through the module translators' catalogue: Qt asks it
// for every tr() and translate() of the host.
class FrameTranslator : public QTranslator {
public:
    // The base class answers true when no file was loaded, and Qt announces no language change for
    // an empty translator.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        (void)context;
        (void)disambiguation;
        (void)n;
        if (!sourceText || !*sourceText)
            return {};
        const std::string own = rt::fromUtf8(sourceText);
        const std::string shown = m_translator.Translate(own);
        // A null string tells Qt to try the next translator and finally to show the source text;
        // an unchanged text therefore counts as not translated.
        return shown == own ? QString() : QString::fromStdString(rt::toUtf8(shown));
    }
    FrameTranslator() { m_translator.Init(); }

private:
    TranslatorClass m_translator;
};

bool hasCatalogue(const QString& language)
{
    const QString file = language + ".po";
    const QString user = QString::fromStdString(TranslatorClass::defaultUserFolder());
    // The test for an empty user folder matters: QDir takes an empty path as the current
    // directory.
    return QFileInfo::exists(QDir(systemCatalogueFolder()).filePath(file))
        || (!user.isEmpty() && QFileInfo::exists(QDir(user).filePath(file)));
}

}

QStringList availableLanguages()
{
    QStringList found;
    const QString user = QString::fromStdString(TranslatorClass::defaultUserFolder());
    for (const QString& folder : { systemCatalogueFolder(), user }) {
        if (folder.isEmpty())
            continue;
        for (const QString& file : QDir(folder).entryList({ "*.po" }, QDir::Files)) {
            const QString language = file.chopped(3);
            // A language with a catalogue in both folders is listed once. The system language is
            // skipped here and put first after the sort, since it needs no catalogue.
            if (TranslatorClass::isLanguageCode(language.toStdString())
                && !TranslatorClass::isSystemLanguage(language.toStdString()) && !found.contains(language))
                found << language;
        }
    }
    found.sort();
    found.prepend(QStringLiteral("es"));
    return found;
}

bool canSpeak(const QString& language)
{
    return TranslatorClass::isSystemLanguage(language.toStdString()) || hasCatalogue(language);
}

void chooseModulesLanguage(const QString& language)
{
    // cleanPath() removes the ".." that the fallback of systemCatalogueFolder() leaves in the
    // path.
    TranslatorClass::ChooseLanguage(
        { language.toStdString(), QDir::cleanPath(systemCatalogueFolder()).toStdString(), {} });
}

QString translatedByModules(const QString& systemText)
{
    TranslatorClass translator;
    translator.Init();
    return QString::fromStdString(rt::toUtf8(translator.Translate(rt::fromUtf8(systemText.toStdString()))));
}

QString resolveLanguage(const QString& option)
{
    // Any other option is returned unchecked; canSpeak() is the test for whether it can be used.
    if (option != "locale")
        return option;
    // "pt_BR" becomes "pt", which is kept only if a pt.po exists in one of the folders; otherwise
    // the answer is "es".
    const QString language = QLocale::system().name().section('_', 0, 0);
    if (TranslatorClass::isSystemLanguage(language.toStdString())
        || !TranslatorClass::isLanguageCode(language.toStdString()) || !hasCatalogue(language))
        return QStringLiteral("es");
    return language;
}

QString systemCatalogueFolder()
{
    QDir at(QString::fromStdString(LauncherLibrary::executableDir()));
    // Climbs before it looks, so the program's own folder is not tried: from /opt/q/bin the first
    // place is /opt/q/share/qurvo/translations. After four levels, or at the root, it settles for
    // the path below, which may not exist.
    for (int up = 0; up < 4 && at.cdUp(); ++up) {
        if (at.exists("share/qurvo/translations"))
            return at.filePath("share/qurvo/translations");
    }
    return QDir(QString::fromStdString(LauncherLibrary::executableDir())).filePath("../share/qurvo/translations");
}

QString translated(const QString& systemText)
{
    const QByteArray utf8 = systemText.toUtf8();
    return QCoreApplication::translate(kContext, utf8.constData());
}

namespace {
HostLanguage* g_active = nullptr;
}

HostLanguage::HostLanguage() { g_active = this; }

HostLanguage* HostLanguage::active() { return g_active; }

HostLanguage::~HostLanguage()
{
    // Only the instance still registered clears the pointer, so one created later stays active.
    if (g_active == this)
        g_active = nullptr;
    if (m_qt)
        QCoreApplication::removeTranslator(m_qt.get());
    if (m_frame)
        QCoreApplication::removeTranslator(m_frame.get());
}

void HostLanguage::apply(const QString& language)
{
    // Comes before the FrameTranslator is made, whose constructor initialises its TranslatorClass
    // under this choice.
    chooseModulesLanguage(language);
    if (m_qt)
        QCoreApplication::removeTranslator(m_qt.get());
    if (m_frame)
        QCoreApplication::removeTranslator(m_frame.get());
    m_qt = std::make_unique<QTranslator>();
    if (m_qt->load("qtbase_" + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(m_qt.get());
    else
        m_qt.reset();
    m_frame.reset();
    if (!TranslatorClass::isSystemLanguage(language.toStdString())) {
        m_frame = std::make_unique<FrameTranslator>();
        // Installed last, so Qt asks it first, for Qt's own texts as well; those it does not know
        // pass on to m_qt.
        QCoreApplication::installTranslator(m_frame.get());
    }
    m_language = language;
}

}
