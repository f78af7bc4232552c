#include "menu/TreeNavigation.h"

#include "runtime/EventQueue.h"
#include "runtime/Message.h"
#include "runtime/Properties.h"
#include "runtime/TextOps.h"
#include "runtime/Window.h"

#include <cstdlib>
#include <string>

namespace qurvo {

void CollapseAll(MenuState& state)
{
    auto& QPRC = state.QPRC;
    const long n = rt::RECORDS(QPRC);
    for (long i = 1; i <= n; ++i) {
        // Past the last row the read fails: the last row has no branch.
        const int32_t next = rt::GET(QPRC, i + 1) ? std::abs(QPRC.LEVEL) : 0;
        rt::GET(QPRC, i);
        const int32_t a = std::abs(QPRC.LEVEL);
        QPRC.LEVEL = a < next ? -a : a;
        rt::PUT(QPRC);
    }
    ShowFromFirstRow(state);
}

void ExpandAll(MenuState& state)
{
    auto& QPRC = state.QPRC;
    const long n = rt::RECORDS(QPRC);
    for (long i = 1; i <= n; ++i) {
        rt::GET(QPRC, i);
        QPRC.LEVEL = std::abs(QPRC.LEVEL);
        rt::PUT(QPRC);
    }
}

void ShowFromFirstRow(MenuState& state)
{
    state.row = 1;
    rt::GET(state.QPRC, 1);
    rt::DISPLAY();
}

namespace {

// A text as the person reads it in the tree window: through the window's
// translation, the system's own text in a Spanish session.
std::string shown(std::string_view text)
{
    const rt::Window* window = rt::currentWindow();
    return rt::shownThrough(window ? window->translation() : nullptr, text);
}

bool rowMatches(const MenuState& state, std::string_view wanted)
{
    const std::string text = rt::UPPER(rt::CLIP(shown(state.QPRC.TEXTO.clipped())));
    if (state.exact != 0)
        return wanted == text;
    // A blank search text is an empty part, which INSTRING finds at the
    // start of any text: a blank partial search matches the row right after
    // the current one.
    return rt::INSTRING(wanted, text, 1, 1) != 0;
}

void makeCurrent(long row)
{
    // The list's place of the found row is 1 while the row is selected,
    // then the window's, less the list's shift, less 1.
    using rt::PROP;
    rt::SETPROP(qurvo::Control::List1, PROP::FoundRowPlace, 1);
    rt::SELECT(qurvo::Control::List1, row);
    const long windowPlace = PROP(qurvo::Control::Window, PROP::FoundRowPlace);
    const long listShift = PROP(qurvo::Control::List1, PROP::FoundRowShift);
    rt::SETPROP(qurvo::Control::List1, PROP::FoundRowPlace, windowPlace - listShift - 1);
    rt::POST(rt::EVENT::NewSelection, qurvo::Control::List1);
}

}

void SearchTree(MenuState& state)
{
    auto& QPRC = state.QPRC;
    // Only the search that "continue from the top" posted looks at row 1 first;
    // any other begins after the current row.
    const long start = state.searchFromTop ? 1 : rt::CHOICE(qurvo::Control::List1) + 1;
    state.searchFromTop = false;
    const long last = rt::RECORDS(QPRC);
    // The search is for what the person typed, or for a row's text as the
    // field shows it, in the texts the window shows.
    const std::string typed(rt::CLIP(shown(state.find.clipped())));
    const std::string wanted = rt::UPPER(typed);

    for (long i = start; i <= last; ++i) {
        rt::GET(QPRC, i);
        if (rowMatches(state, wanted)) {
            makeCurrent(i);
            return;
        }
    }

    std::string question = "'";
    question += typed;
    question += "' not found.\r\n\r\nContinue search from beginning?";
    const int answer = rt::MESSAGE(
        question, "Search results", rt::ICON::Question, rt::BUTTON::Yes + rt::BUTTON::No, 0, 0);
    if (answer == rt::BUTTON::Yes) {
        rt::SELECT(qurvo::Control::List1, 1);
        state.searchFromTop = true;
        rt::POST(rt::EVENT::Accepted, qurvo::Control::locFind);
    }
}

}
