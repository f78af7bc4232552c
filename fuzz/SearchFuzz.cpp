// The tree window's search on any menu texts and any search text.
//
// SearchTree runs on the real tree window (on the headless display) over a
// menu of fuzzed rows, from a fuzzed current row, exact or partial, with the
// question "Continue search from beginning?" answered Yes or No. Its answer
// must be that of a plain reading of the rule: the first row after the
// current one whose text, upper-cased as Unicode does it wherever
// Windows-1252 has the capital, equals the search text (exact) or holds it
// (partial); otherwise one question, and with Yes the search goes on from
// row 1. INSTRING agrees with a plain search at every start and step.

#include "FuzzSupport.h"

#include "menu/TreeNavigation.h"
#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindowLayout.h"

#include "runtime/Cp1252.h"
#include "runtime/Display.h"
#include "runtime/EventQueue.h"
#include "runtime/HeadlessDisplay.h"
#include "runtime/Message.h"
#include "runtime/TextOps.h"
#include "runtime/Window.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <memory>
#include <string>

namespace {

rt::HeadlessDisplay g_display;
// The tree window's own state, opened as TreeApp opens it. It lives as long
// as the process: a window must not be destroyed after its thread's own
// variables are, which is when static objects go.
qurvo::TreeAppState* g_tree = nullptr;

// Upper case from the C library's Unicode tables, kept only where
// Windows-1252 holds the capital.
std::string upperByUnicode(std::string_view cp1252)
{
    std::string out;
    for (char c : cp1252) {
        const auto upper = static_cast<char32_t>(
            std::towupper(static_cast<wint_t>(rt::cp1252ToUnicode(static_cast<unsigned char>(c)))));
        const int byte = rt::unicodeToCp1252(upper);
        out += byte < 0 ? c : static_cast<char>(byte);
    }
    return out;
}

long plainInstring(std::string_view part, std::string_view text, long step, long start)
{
    const long last = static_cast<long>(text.size()) - static_cast<long>(part.size()) + 1;
    for (long p = start; p >= 1 && p <= last; p += step) {
        if (text.substr(static_cast<std::size_t>(p - 1), part.size()) == part)
            return p;
    }
    return 0;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    rt::setDisplay(&g_display);
    qurvo::registerTreeWindowResource();
    g_tree = new qurvo::TreeAppState;
    // The window with TreeApp's four bindings (the menu's own library only:
    // the launcher's would bring every sibling module).
    g_tree->window = rt::Window::open(qurvo::kTreeResource, qurvo::kTreeStructure,
        { &g_tree->QPRC, &g_tree->loc.exact, g_tree->loc.find.ref(), &g_tree->QPRC });
    if (!g_tree->window) {
        std::fprintf(stderr, "the tree window does not open\n");
        std::abort();
    }
    g_tree->window->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    qurvo::TreeAppState& t = *g_tree;
    const std::string find = input.text(40);
    const bool exact = input.byte() & 1;
    const bool yes = input.byte() & 1;
    const std::size_t rows = input.below(12);
    const long current = static_cast<long>(input.below(rows + 1));

    rt::FREE(t.QPRC);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < rows; ++i) {
        texts.push_back(input.text(30));
        t.QPRC.TEXTO = texts.back();
        t.QPRC.LEVEL = (input.byte() & 1) ? -3 : 3;
        rt::ADD(t.QPRC);
    }
    rt::SELECT(qurvo::Control::List1, current);
    while (rt::takeEvent()) { }
    g_display.reset();
    g_display.answer(yes ? rt::BUTTON::Yes : rt::BUTTON::No);
    t.loc.find = find;
    t.loc.exact = exact ? 1 : 0;
    t.menu.searchFromTop = false;

    SearchTree(t.menu);

    const std::string wanted = upperByUnicode(rt::CLIP(t.loc.find.view()));
    long expected = 0;
    for (std::size_t i = static_cast<std::size_t>(current); i < texts.size() && expected == 0; ++i) {
        const std::string text = upperByUnicode(rt::CLIP(rt::FixedString<100>(texts[i]).view()));
        if (exact ? text == wanted : text.find(wanted) != std::string::npos)
            expected = static_cast<long>(i) + 1;
    }
    const std::string story = "find " + fuzz::shown(find) + (exact ? " exact" : " partial") + " from row "
        + std::to_string(current) + " of " + std::to_string(rows);
    const auto event = rt::takeEvent();
    if (expected != 0) {
        FUZZ_CHECK(rt::CHOICE(qurvo::Control::List1) == expected,
            story + ": chose " + std::to_string(rt::CHOICE(qurvo::Control::List1)) + ", not "
                + std::to_string(expected));
        FUZZ_CHECK(g_display.questions().empty(), story);
        FUZZ_CHECK(event && event->event == rt::EVENT::NewSelection, story);
    } else {
        FUZZ_CHECK(g_display.questions().size() == 1,
            story + ": " + std::to_string(g_display.questions().size()) + " questions");
        // MESSAGE turns a bar into a line break, in the typed text too.
        std::string question = "'" + std::string(rt::CLIP(t.loc.find.view()))
            + "' not found.\r\n\r\nContinue search from beginning?";
        std::replace(question.begin(), question.end(), '|', '\n');
        FUZZ_CHECK(g_display.questions()[0].text == question, story);
        FUZZ_CHECK(rt::CHOICE(qurvo::Control::List1) == (yes ? 1 : current), story);
        FUZZ_CHECK(t.menu.searchFromTop == yes, story);
        FUZZ_CHECK(yes ? (event && event->event == rt::EVENT::Accepted) : !event, story);
    }

    // INSTRING against a plain search, from every start in steps of 1 to 3.
    const std::string text = texts.empty() ? input.rest() : texts.front();
    for (long step = 1; step <= 3; ++step) {
        for (long start = 1; start <= static_cast<long>(text.size()) + 1; ++start) {
            const long ours = rt::INSTRING(find, text, step, start);
            const long plain = find.empty() ? start : plainInstring(find, text, step, start);
            FUZZ_CHECK(ours == plain,
                "INSTRING(" + fuzz::shown(find) + ", " + fuzz::shown(text) + ", " + std::to_string(step) + ", "
                    + std::to_string(start) + ") = " + std::to_string(ours));
        }
    }
    return 0;
}
