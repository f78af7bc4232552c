// Every prompt of the small windows gets the room its text needs, at the
// screen scale this suite runs at (1, 1.5 and 2): nothing of a help line is
// cut off at the right or below.

#include "TreeWindowFixture.h"

#include "dolki/Dolki.h"
#include "siblings/Siblings.h"
#include "runtime/Cp1252.h"
#include "runtime/Properties.h"
#include "support/TestWindow.h"

#include <QApplication>
#include <QLabel>

#include <functional>
#include <memory>
#include <vector>

// Their libraries register the windows when they are loaded; naming one of
// their procedures keeps them linked.
extern const void* const kKeepSmallWindowLibraries[];
const void* const kKeepSmallWindowLibraries[] = { reinterpret_cast<const void*>(&WAM045),
    reinterpret_cast<const void*>(&YOD_BrwTHY) };

namespace {

struct Filled {
    int prompt;
    const char* text; // UTF-8
};

struct Small {
    const char* resource;
    const char* structure;
    // The prompts the window's code fills in when it opens, as it does.
    std::vector<Filled> filled;
};

TEST(SmallWindowPrompts, EachPromptHasRoomForItsText)
{
    const Small windows[] = {
        { "DOLKI$WAM045", "WAM045$WINDOW", { { 1, "Controles de la ventana Qurvo:TreeApp" } } },
        { "DOLKI$TRAERTF", "TRAERTF$WINDOW",
            { { 1, "Textos de Qurvo:TreeApp (clave Qurvo_TreeApp)" },
                // The user's own catalogue, in a home folder of a common length.
                { 7, "Catálogo \"en\": /home/documentacion/.local/share/qurvo/translations/en.po" } } },
        { "YOD", "BRWTHY$WINDOW", { { 2, "Parámetro: \"Año 2024\"" } } },
    };
    rt::Queue<testwin::Row> rows;
    rt::FixedString<4> group;
    rt::FixedString<2> answer;
    rt::FixedString<255> translation;
    const std::vector<rt::Binding> bindings[] = {
        { &rows, group.ref(), answer.ref(), &rows },
        { &rows, translation.ref() },
        {},
    };
    int prompts = 0;
    for (std::size_t i = 0; i < std::size(windows); ++i) {
        SCOPED_TRACE(windows[i].structure);
        auto window = rt::Window::open(windows[i].resource, windows[i].structure, bindings[i]);
        ASSERT_NE(window, nullptr);
        for (const Filled& f : windows[i].filled)
            window->setProp(f.prompt, rt::PROP::Text, rt::fromUtf8(f.text));
        window->show();
        QApplication::processEvents();
        for (const auto& c : window->decl().controls) {
            if (c.kind != rt::ControlKind::Prompt || window->propText(c.number, rt::PROP::Text).empty())
                continue;
            SCOPED_TRACE(std::string(c.name));
            auto* label = qobject_cast<QLabel*>(testDisplay().controlWidget(window->id(), c.number));
            ASSERT_NE(label, nullptr);
            const QRect room = label->contentsRect();
            const QRect needed = label->fontMetrics().boundingRect(
                room, Qt::TextWordWrap | label->alignment(), label->text());
            EXPECT_LE(needed.width(), room.width());
            EXPECT_LE(needed.height(), room.height());
            ++prompts;
        }
        window.reset();
        QApplication::processEvents();
    }
    EXPECT_EQ(prompts, 9)
        << "WAM045's four, TRAERTF's heading, \"Traducción:\" and catalogue line, the procedure window's two";
}

}
