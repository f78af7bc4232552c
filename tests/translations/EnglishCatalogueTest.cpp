// The English catalogue has a translation for every text that a window of
// the system declares (title, control texts, tooltips, status texts, list
// column tooltips, names for screen readers) and for every row of the menu,
// and our reader reads the whole file.

#include "classlib/PoFile.h"
#include "menu/MenuTable.h"
#include "runtime/Cp1252.h"
#include "runtime/ListFormat.h"
#include "runtime/Resources.h"
#include "siblings/Siblings.h"
#include "treewindow/TreeWindowLayout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace {

Catalogue english()
{
    rt::Result<Catalogue> read = readPoFile(std::string(QURVO_TRANSLATIONS) + "/en.po");
    EXPECT_TRUE(read) << (read ? "" : read.error().message);
    return read.value_or(Catalogue {});
}

// A procedure's own name ("WIFTA:BrwPRO") is data: it reads the same in every language.
bool isProcedureName(std::string_view text)
{
    const auto colon = text.find(':');
    return colon != std::string_view::npos && colon > 0 && text.find(' ') == std::string_view::npos;
}

void expectTranslated(const Catalogue& c, const std::string& context, std::string_view text, const std::string& where)
{
    if (text.empty() || isProcedureName(text))
        return;
    EXPECT_NE(c.translate(context, text), std::string(text)) << where << ": \"" << rt::toUtf8(text) << "\"";
}

TEST(EnglishCatalogue, TranslatesEveryTextOfEveryDeclaredWindow)
{
    // Each sibling library is loaded with this program (one procedure of
    // each is named, so that the link keeps it) and DOLKI's windows with it.
    const void* const kLibraries[] = { reinterpret_cast<const void*>(&BENI_BrwDCM),
        reinterpret_cast<const void*>(&YOD_BrwTHY), reinterpret_cast<const void*>(&KESUF_SlcPPT),
        reinterpret_cast<const void*>(&LONAW_SlcAPL), reinterpret_cast<const void*>(&ZEP_SlcEMP),
        reinterpret_cast<const void*>(&WIFTA_BrwPRO), reinterpret_cast<const void*>(&NOPSY_BrwFUN),
        reinterpret_cast<const void*>(&HEVUT_BrwARH) };
    for (const void* library : kLibraries)
        ASSERT_NE(library, nullptr);
    qurvo::registerTreeWindowResource();
    const Catalogue c = english();
    ASSERT_GT(c.size(), 50u);
    std::set<std::string> resources;
    for (const rt::RegisteredWindow& r : rt::registeredWindows()) {
        resources.insert(std::string(r.resource));
        const std::string context = Catalogue::windowContext(r.resource, r.window->structure);
        const std::string where(r.window->structure);
        expectTranslated(c, context, r.window->title, where + " title");
        expectTranslated(c, context, r.window->accessibleName, where + " name for screen readers");
        for (const rt::ControlDecl& control : r.window->controls) {
            const std::string at = where + " " + std::string(control.name);
            expectTranslated(c, context, control.text, at + " text");
            expectTranslated(c, context, control.tooltip, at + " tooltip");
            expectTranslated(c, context, control.statusText, at + " status text");
            expectTranslated(c, context, control.accessibleName, at + " name for screen readers");
            if (!control.format.empty())
                expectTranslated(c, context, rt::parseListFormat(control.format).format.tooltip, at + " column");
        }
    }
    qurvo::unregisterTreeWindowResource();
    for (const char* expected : { "qurvO$qurvo001", "DOLKI$TRAERTF", "DOLKI$WAM045", "BENI", "YOD", "KESUF", "LONAW",
             "GAVIX", "WIFTA", "NOPSY", "HEVUT" })
        EXPECT_TRUE(resources.count(expected)) << expected << " is among the windows checked";
}

TEST(EnglishCatalogue, TranslatesEveryRowOfTheMenu)
{
    const Catalogue c = english();
    for (const MenuTableRow& row : MenuTable)
        expectTranslated(c, {}, row.texto, "menu row");
    EXPECT_EQ(c.translate({}, "Propuestas"), "Proposals");
    EXPECT_EQ(c.translate({}, "Sistema de Documentaci\xF3n"), "Documentation System");
}

TEST(EnglishCatalogue, KeepsTheSearchQuestionAsTheSystemAsksIt)
{
    const Catalogue c = english();
    EXPECT_EQ(c.translate({}, "'xyz' not found.\r\n\r\nContinue search from beginning?"),
        "'xyz' not found.\r\n\r\nContinue search from beginning?");
    EXPECT_EQ(c.translate({}, "Search results"), "Search results");
    EXPECT_TRUE(c.find({}, "Search results")) << "listed, so that a translator sees it";
}

}
