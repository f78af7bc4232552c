#include "Window.h"

#include "ErrorCode.h"
#include "EventQueue.h"
#include "Properties.h"
#include "Resources.h"
#include "TextOps.h"
#include "Thread.h"
#include "Trace.h"
#include "WindowModel.h"
#include "WindowRegistry.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <map>

namespace rt {

namespace detail {

// Blanks on both sides are ignored and reading stops at the first character that is no digit: " 12
// ab" gives 12, "-7" gives -7. Text without a leading number, an empty text and a number too large
// for a long all give 0.
long toNumber(std::string_view text)
{
    text = CLIP(text);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    long value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)ptr;
    return ec == std::errc() ? value : 0;
}

// std::get throws when the variable is of another kind. prepare() lets a binding through only when
// it fits the control's kind, so this and the two functions below hold for callers that have
// checked the kind first.
FixedStringRef boundText(const ControlState& c)
{
    return c.binding ? std::get<FixedStringRef>(*c.binding) : FixedStringRef {};
}

uint8_t* boundByte(const ControlState& c) { return c.binding ? std::get<uint8_t*>(*c.binding) : nullptr; }

QueueBase* boundQueue(const ControlState& c) { return c.binding ? std::get<QueueBase*>(*c.binding) : nullptr; }

}

using namespace detail;

namespace {

// The windows of the calling thread, the topmost last, and the events that
// arrived for one of them while another one was waiting.
struct ThreadWindows {
    // Not owned: the caller of open() holds the window, and close() takes its pointer out of here.
    std::vector<Window*> stack;
    std::deque<Event> deferred;
};

// Each thread gets its own on first use, so a call from a thread that does not own the window
// would find the wrong stack.
ThreadWindows& threadWindows()
{
    thread_local ThreadWindows t;
    return t;
}

// A branch the user opened or closed goes into the sign of its row's level:
// positive open, negative closed, the depth kept.
bool storeBranch(const ControlState& c, long row, bool open)
{
    QueueBase* q = bindsQueue(c.decl->kind) ? boundQueue(c) : nullptr;
    if (!q || !c.format.tree || c.format.levelField == 0 || row < 1)
        return false;
    const long depth = std::labs(q->field(static_cast<std::size_t>(row), c.format.levelField).number);
    // Only a row with a branch (the next row lies deeper) opens or closes.
    const auto next = static_cast<std::size_t>(row) + 1;
    if (next > q->records() || std::labs(q->field(next, c.format.levelField).number) <= depth)
        return false;
    return q->setNumber(static_cast<std::size_t>(row), c.format.levelField, open ? depth : -depth);
}

void misuse(std::string_view call, std::string_view what)
{
    trace::write("MISUSE", std::string(call) + ": " + std::string(what));
}

// What the user typed into `entry`, as the window's code is to read it: the
// entry's value when the text came back as the window showed it, else the
// text as typed. Typed text that merely reads like a row is the user's own:
// a search quotes it, a translation saves it as it was written.
std::string ownText(const Window::Impl& m, const ControlState& entry, const std::string& typed)
{
    const Translation* translation = m.translation.get();
    if (!translation)
        return typed;
    const FixedStringRef ref = boundText(entry);
    const std::string value(ref.data ? CLIP(ref.view()) : std::string_view(entry.text));
    if (CLIP(typed) == CLIP(translation->shown(value)))
        return value;
    return typed;
}

// What the user typed, into the entry's variable as the window's code reads it.
void storeText(const Window::Impl& m, ControlState& c, const std::string& typed)
{
    // Worked out before anything is assigned, because ownText() compares with the value the entry
    // still holds.
    const std::string own = ownText(m, c, typed);
    if (FixedStringRef ref = boundText(c); ref.data)
        ref.assign(own);
    else
        c.text = own;
}

// The entries' texts an event carries, into their variables; whether any was stored.
bool storeTyped(Window::Impl& m, const std::vector<Event::Typed>& typed)
{
    bool stored = false;
    for (const Event::Typed& t : typed) {
        ControlState* c = m.control(t.control);
        // Text for an entry that has since been hidden or disabled, or for a control that is no
        // entry, is left out and does not count as stored.
        if (c && c->decl->kind == ControlKind::Entry && !c->hidden && !c->disabled) {
            storeText(m, *c, t.text);
            stored = true;
        }
    }
    return stored;
}

}

namespace {

// Checks the declaration and the bindings against each other; the text of
// the first fault found, empty when everything fits.
std::string prepare(Window::Impl& w)
{
    // The control states are filled in while they are checked, so after a fault they are only
    // partly set; open() then gives the window up.
    const WindowDecl& d = *w.decl;
    w.title = std::string(d.title);
    w.at = d.at;
    w.controls.resize(d.controls.size());
    std::vector<bool> used(w.bindings.size(), false);
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const ControlDecl& c = d.controls[i];
        ControlState& s = w.controls[i];
        std::string where = "control " + std::to_string(i + 1) + " " + std::string(c.name);
        // Numbers must run 1, 2, 3 in declaration order, so that control n sits at index n - 1.
        if (c.number != static_cast<int>(i + 1))
            return where + ": declared as number " + std::to_string(c.number) + ", not in declaration order";
        s.decl = &c;
        s.at = c.at;
        s.text = std::string(c.text);
        if (bindsQueue(c.kind) && !c.format.empty()) {
            auto parsed = parseListFormat(c.format);
            if (!parsed.ok())
                return where + ": " + parsed.error;
            s.format = parsed.format;
        }
        // A negative index means the control has no variable.
        if (c.binding < 0)
            continue;
        // Indexes count from 0 and messages from 1: index 2 with two variables given reads "bound
        // to variable 3 of 2 given".
        if (c.binding >= static_cast<int>(w.bindings.size()))
            return where + ": bound to variable " + std::to_string(c.binding + 1) + " of "
                + std::to_string(w.bindings.size()) + " given";
        const Binding& b = w.bindings[c.binding];
        // Stays false for a null pointer, for a variable of another type, and for a control kind
        // that takes no variable at all.
        bool fits = false;
        if (bindsQueue(c.kind))
            fits = std::holds_alternative<QueueBase*>(b) && std::get<QueueBase*>(b);
        else if (c.kind == ControlKind::Check)
            fits = std::holds_alternative<uint8_t*>(b) && std::get<uint8_t*>(b);
        else if (c.kind == ControlKind::Entry)
            fits = std::holds_alternative<FixedStringRef>(b) && std::get<FixedStringRef>(b).data;
        if (!fits)
            return where + ": variable " + std::to_string(c.binding + 1) + " is missing or of the wrong kind";
        // Points into w.bindings, so that vector must not grow or be replaced once the window is
        // prepared.
        s.binding = &b;
        used[c.binding] = true;
    }
    // A variable that no control uses is a fault as well, since the caller's list and the
    // declaration then disagree. Two controls may share one variable.
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (!used[i])
            return "variable " + std::to_string(i + 1) + " is bound to no control";
    }
    return {};
}

}

Window::Window()
    : m_impl(std::make_unique<Impl>())
{
}

// Gives null on failure, with the error code telling an unknown window from a faulty declaration;
// success resets the code to 0. The new window becomes its thread's current window at once, though
// nothing is displayed before show().
std::unique_ptr<Window> Window::open(
    std::string_view resource, std::string_view structure, std::vector<Binding> bindings)
{
    std::string what = "resource=" + trace::quote(resource) + " structure=" + trace::quote(structure);
    const WindowDecl* decl = findWindow(resource, structure);
    if (!decl) {
        setErrorCode(WindowErrors::NotFound);
        trace::write("ERROR", "Window.open " + what + ": no such window is registered");
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window);
    Impl& m = *w->m_impl;
    m.decl = decl;
    m.resource = std::string(resource);
    // Moved in before prepare() runs, because the control states keep pointers to these elements.
    m.bindings = std::move(bindings);
    if (std::string fault = prepare(m); !fault.empty()) {
        setErrorCode(WindowErrors::BadDeclaration);
        trace::write("ERROR", "Window.open " + what + ": " + fault);
        // The destructor runs on return and must stop at its first test: this window was never
        // registered nor put on the stack.
        w->m_impl->open = false;
        return nullptr;
    }
    m.thread = THREAD();
    m.id = windowRegistry().add(m.thread);
    // Asked before the new window goes on the stack; afterwards the current window would be the
    // new one, and it would own itself.
    if (Window* under = currentWindow())
        m.owner = under->id();
    threadWindows().stack.push_back(w.get());
    setErrorCode(0);
    return w;
}

Window::~Window()
{
    // A window that close() has already dealt with has nothing left to undo.
    if (!m_impl->open)
        return;
    if (m_impl->ownedBy("Window destroyed")) {
        close();
        return;
    }
    // Destroyed on another thread (a misuse, traced): the owner's window
    // stack cannot be reached from here, but no input may be delivered to
    // it and no display may keep drawing it.
    m_impl->open = false;
    windowRegistry().remove(m_impl->id);
    if (m_impl->shown)
        currentDisplay().close(m_impl->id);
}

uint64_t Window::id() const { return m_impl->id; }
long Window::thread() const { return m_impl->thread; }
const WindowDecl& Window::decl() const { return *m_impl->decl; }
const std::string& Window::resource() const { return m_impl->resource; }
const Translation* Window::translation() const { return m_impl->translation.get(); }

void Window::setTranslation(std::shared_ptr<const Translation> translation)
{
    if (!m_impl->ownedAndOpen("Window.setTranslation"))
        return;
    // Only the way texts are shown changes, so a window already on the display is sent again,
    // while one not yet shown just keeps the translation for later.
    m_impl->translation = std::move(translation);
    display();
}
bool Window::isOpen() const { return m_impl->open; }
const Event& Window::event() const { return m_impl->current; }

void Window::show()
{
    if (!m_impl->ownedAndOpen("Window.show"))
        return;
    auto& stack = threadWindows().stack;
    // Taken out before it is put on top, so that showing a window again raises it without leaving
    // a second entry behind.
    std::erase(stack, this);
    stack.push_back(this);
    m_impl->shown = true;
    currentDisplay().show(snapshot());
}

void Window::close()
{
    // The window stack it leaves belongs to the owning thread.
    if (!m_impl->ownedBy("Window.close") || !m_impl->open)
        return;
    // Also ends a nextEvent() loop: the next call finds the window closed and returns false. A
    // second close() does nothing.
    m_impl->open = false;
    windowRegistry().remove(m_impl->id);
    auto& tw = threadWindows();
    std::erase(tw.stack, this);
    // Events set aside for this window would otherwise stay in the thread's list, since no other
    // window takes them out.
    std::erase_if(tw.deferred, [&](const Event& e) { return e.window == m_impl->id; });
    if (m_impl->shown)
        currentDisplay().close(m_impl->id);
}

// Waits until there is an event for this window, stores what the user did, and returns true with
// the event readable through event(). Returns false when the window is closed or another thread
// calls. Events that are dropped or belong elsewhere do not end the wait.
bool Window::nextEvent()
{
    if (!m_impl->ownedBy("Window.nextEvent"))
        return false;
    Impl& m = *m_impl;
    auto& tw = threadWindows();
    while (m.open) {
        Event e;
        // Events set aside earlier come before new ones, the oldest first, so that the window sees
        // its own in the order they arrived.
        auto mine = std::ranges::find_if(tw.deferred, [&](const Event& d) { return d.window == m.id; });
        if (mine != tw.deferred.end()) {
            e = std::move(*mine);
            tw.deferred.erase(mine);
        } else {
            e = waitEvent();
        }
        // An event for window 0 is addressed to no particular window and goes to whichever one is
        // waiting.
        if (e.window != 0 && e.window != m.id) {
            // Another window of this thread keeps its event until it asks;
            // an event for a window that is gone is dropped.
            bool other = std::ranges::any_of(tw.stack, [&](Window* w) { return w->id() == e.window; });
            if (other)
                tw.deferred.push_back(std::move(e));
            continue;
        }
        // Text typed into the window's entries goes in first, so that
        // whatever this event does reads it; it stays even when the event
        // itself is dropped below.
        const bool typed = storeTyped(m, e.typed);
        auto dropped = [&] {
            if (typed)
                display();
        };
        if (e.event == EVENT::AlertKey && !isAlerted(e.keycode)) {
            dropped(); // a key the window did not ask for
            continue;
        }
        if (const ControlState* c = m.control(e.control); e.input && c && (c->hidden || c->disabled)) {
            // The user reached the control before the window's code hid or
            // disabled it (a window is shown before its set-up has ended);
            // once it is out of use, what was done there does not count.
            trace::write("INPUT",
                std::to_string(e.event) + " control=" + std::to_string(e.control) + " window=" + std::to_string(m.id)
                    + " dropped: the control is hidden or disabled");
            dropped();
            continue;
        }
        // Gives an event that came for window 0 the number of the window that took it.
        e.window = m.id;

        // What the user did is stored before the event is handed out, and
        // the display is told, so that its picture and the model agree.
        bool changed = typed || e.size.has_value();
        if (ControlState* c = m.control(e.control)) {
            changed = changed || e.choice || e.text || e.checked;
            if (e.choice && bindsQueue(c->decl->kind))
                c->choice = std::max(0L, *e.choice);
            if (e.text && c->decl->kind == ControlKind::Entry)
                storeText(m, *c, *e.text);
            // storeBranch() stands before the ||, so that it runs even when something else has
            // already changed; the other way round the branch would be skipped.
            if (e.branch && (e.event == EVENT::Expanded || e.event == EVENT::Contracted))
                changed = storeBranch(*c, *e.branch, e.event == EVENT::Expanded) || changed;
            if (e.checked && c->decl->kind == ControlKind::Check) {
                // The declaration holds both values as text, so "1" becomes the byte 1.
                long value = toNumber(*e.checked ? c->decl->trueValue : c->decl->falseValue);
                if (uint8_t* byte = boundByte(*c))
                    *byte = static_cast<uint8_t>(value);
            }
        }
        // A coordinate of kDefault keeps the old one, while width and height are taken as they
        // come.
        if (e.size) {
            if (e.size->x != kDefault)
                m.at.x = e.size->x;
            if (e.size->y != kDefault)
                m.at.y = e.size->y;
            m.at.width = e.size->width;
            m.at.height = e.size->height;
        }
        // Event() returns a reference to this, so what a caller read through it is replaced by the
        // next event. The local event must not be used after the move.
        m.current = std::move(e);
        if (changed && m.shown)
            currentDisplay().show(snapshot());
        return true;
    }
    return false;
}

long Window::prop(int control, int prop) const
{
    const Impl& m = *m_impl;
    // A control that does not exist is sent to propText(), which traces the misuse and gives an
    // empty text, read here as 0. The switch below can therefore use the control's state without a
    // null test.
    if (prop == PROP::Text || !(control == 0 || m.control(control)))
        return toNumber(propText(control, prop));
    const ControlState* c = m.control(control);
    switch (prop) {
    case PROP::Hide: return control == 0 ? m.hidden : c->hidden;
    case PROP::Disable:
        if (control != 0)
            return c->disabled;
        break;
    case PROP::Selected:
        if (c && bindsQueue(c->decl->kind))
            return c->choice;
        break;
    default: break;
    }
    // This and propText() call each other without going round in circles: propText() hands back
    // only Hide, a control's Disable and a list's Selected, and the switch has answered those
    // already.
    return toNumber(propText(control, prop));
}

std::string Window::propText(int control, int prop) const
{
    const Impl& m = *m_impl;
    const ControlState* c = m.control(control);
    if (control != 0 && !c) {
        misuse("PROP", "no control " + std::to_string(control));
        return {};
    }
    if (prop == PROP::Text) {
        // A bound entry's text lives in its variable, which the window's code may have changed
        // directly; the trailing blanks of the fixed-length field are clipped.
        if (c && c->decl->kind == ControlKind::Entry && c->binding)
            return std::string(CLIP(boundText(*c).view()));
        return control == 0 ? m.title : c->text;
    }
    if (prop == PROP::Hide || (prop == PROP::Disable && c)
        || (prop == PROP::Selected && c && bindsQueue(c->decl->kind)))
        return std::to_string(this->prop(control, prop));
    // A property that was never set reads as an empty text, and so as 0 through prop().
    const auto& props = control == 0 ? m.props : c->props;
    auto it = props.find(prop);
    return it == props.end() ? std::string {} : it->second;
}

void Window::setProp(int control, int prop, long value)
{
    if (!m_impl->ownedBy("SETPROP"))
        return;
    Impl& m = *m_impl;
    ControlState* c = m.control(control);
    if (control != 0 && !c) {
        misuse("SETPROP", "no control " + std::to_string(control));
        return;
    }
    switch (prop) {
    case PROP::Hide: (control == 0 ? m.hidden : c->hidden) = value != 0; break;
    case PROP::Disable:
        if (c)
            c->disabled = value != 0;
        else
            m.props[prop] = std::to_string(value);
        // The window itself has no disabled state here, so the value is only kept among its
        // properties for reading back.
        break;
    case PROP::Selected:
        if (c && bindsQueue(c->decl->kind)) {
            // Select() limits the row and updates the display itself, so returning here avoids
            // sending the picture twice.
            select(control, value);
            return;
        }
        (c ? c->props : m.props)[prop] = std::to_string(value);
        break;
    case PROP::Text:
        // As text, so that a bound entry's number lands in its variable.
        setProp(control, prop, std::to_string(value));
        return;
    default: (c ? c->props : m.props)[prop] = std::to_string(value); break;
    }
    if (m.shown)
        display();
}

void Window::setProp(int control, int prop, std::string_view text)
{
    if (!m_impl->ownedBy("SETPROP"))
        return;
    Impl& m = *m_impl;
    ControlState* c = m.control(control);
    if (control != 0 && !c) {
        misuse("SETPROP", "no control " + std::to_string(control));
        return;
    }
    // The same cases that propText() answers from the control's state. Kept as text among the
    // properties they would never be read back, so they go through the numeric form: "1 " hides a
    // control, an empty text shows it.
    bool numeric = prop == PROP::Hide || (prop == PROP::Disable && c)
        || (prop == PROP::Selected && c && bindsQueue(c->decl->kind));
    if (numeric) {
        setProp(control, prop, toNumber(text));
        return;
    }
    // For a bound entry the variable is the text; c->text is not touched, as propText() would not
    // read it.
    if (prop == PROP::Text && c && c->decl->kind == ControlKind::Entry && c->binding)
        boundText(*c).assign(text);
    else if (prop == PROP::Text)
        (control == 0 ? m.title : c->text) = std::string(text);
    else
        (c ? c->props : m.props)[prop] = std::string(text);
    if (m.shown)
        display();
}

// Rows count from 1, so 0 stands for no row. A control that is no list, or does not exist, gives 0
// too, without a misuse line in the trace.
long Window::choice(int control) const
{
    const ControlState* c = m_impl->control(control);
    if (!c || !bindsQueue(c->decl->kind))
        return 0;
    return c->choice;
}

void Window::select(int control, long row)
{
    if (!m_impl->ownedBy("SELECT"))
        return;
    ControlState* c = m_impl->control(control);
    if (!c || !bindsQueue(c->decl->kind)) {
        misuse("SELECT", "control " + std::to_string(control) + " is not a list");
        return;
    }
    // Negative rows become 0: select(3, -5) leaves list 3 without a chosen row.
    c->choice = std::max(0L, row);
    if (m_impl->shown)
        display();
}

Rect Window::position(int control) const
{
    if (control == 0)
        return m_impl->at;
    const ControlState* c = m_impl->control(control);
    // An unknown control gives an empty Rect and no trace line, unlike setPosition().
    return c ? c->at : Rect {};
}

void Window::setPosition(int control, Rect at)
{
    if (!m_impl->ownedBy("SETPOSITION"))
        return;
    Rect* target = control == 0 ? &m_impl->at : nullptr;
    if (ControlState* c = m_impl->control(control))
        target = &c->at;
    if (!target) {
        misuse("SETPOSITION", "no control " + std::to_string(control));
        return;
    }
    // Each part given as kDefault keeps its present value, so a call with only the width set to
    // 200 widens the control and leaves it where it is.
    if (at.x != kDefault)
        target->x = at.x;
    if (at.y != kDefault)
        target->y = at.y;
    if (at.width != kDefault)
        target->width = at.width;
    if (at.height != kDefault)
        target->height = at.height;
    if (m_impl->shown)
        display();
}

void Window::alert(int keycode)
{
    if (!m_impl->ownedBy("ALERT"))
        return;
    // A key asked for twice is kept once, and the display is not bothered again.
    if (isAlerted(keycode))
        return;
    m_impl->alertKeys.push_back(keycode);
    if (m_impl->shown)
        display();
}

bool Window::isAlerted(int keycode) const
{
    return std::ranges::find(m_impl->alertKeys, keycode) != m_impl->alertKeys.end();
}

void Window::pressKey(int keycode)
{
    if (!m_impl->ownedBy("PRESSKEY"))
        return;
    // Each key is recorded, but only one the window has asked for becomes an event. That event
    // goes through the thread's queue, so the window's code meets it in a later nextEvent() and
    // not inside this call.
    m_impl->pressed.push_back(keycode);
    if (!isAlerted(keycode))
        return;
    Event e;
    e.event = EVENT::AlertKey;
    e.keycode = keycode;
    e.window = m_impl->id;
    postEvent(m_impl->thread, e);
}

const std::vector<int>& Window::pressedKeys() const { return m_impl->pressed; }

void Window::display()
{
    // Does nothing before show(), so a window's code may call it freely while setting up.
    if (!m_impl->ownedAndOpen("DISPLAY"))
        return;
    if (m_impl->shown)
        currentDisplay().show(snapshot());
}

// The topmost window of the calling thread, or null when it has none; windows of other threads do
// not count.
Window* currentWindow()
{
    auto& stack = threadWindows().stack;
    return stack.empty() ? nullptr : stack.back();
}

// Works from the window's number alone and does not touch the Window object, which belongs to its
// own thread. False means that no thread is known for the number or that the event could not be
// posted. If the window closes after the lookup, a nextEvent() of that thread drops the event.
bool deliverInput(uint64_t window, Event event)
{
    long thread = windowRegistry().threadOf(window);
    if (thread == 0)
        return false;
    event.window = window;
    // Marks the event as the user's doing, which is what lets nextEvent() drop it when the control
    // has been hidden or disabled meanwhile.
    event.input = true;
    // Traced before posting, because the event is moved away below and the owning thread may act
    // on it at once; its own lines then follow this one.
    trace::write("INPUT",
        std::to_string(event.event) + " control=" + std::to_string(event.control) + " window=" + std::to_string(window)
            + " to=" + std::to_string(thread));
    return postEvent(thread, std::move(event));
}

}
