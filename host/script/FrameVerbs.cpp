// The steps of a scripted session that act on the frame (its menus, keys and status
// line), the session's language and look, the pictures and the end.

#include "ScriptRunner.h"
#include "ScriptSteps.h"

#include "host/AdminWindow.h"
#include "host/HelpMenu.h"
#include "host/HostLanguage.h"
#include "host/HostSession.h"
#include "host/MainFrame.h"
#include "host/UsersTab.h"

#include <QAction>
#include <QApplication>
#include <QStyle>

namespace host {

using namespace steps;

// Keys are sent only to a frame that is on screen; otherwise the step fails before pressKeys().
bool ScriptRunner::frameKey(const QString& keys)
{
    QWidget* frame = m_session.frame();
    if (!frame || !frame->isVisible())
        return fail("the frame is not shown");
    return pressKeys(frame, keys);
}

bool ScriptRunner::openTree(const QString&) { return triggerFrameAction(m_session.frame()->openTreeAction()); }

bool ScriptRunner::showTree(const QString&) { return triggerFrameAction(m_session.frame()->showTreeAction()); }

bool ScriptRunner::help(const QString& what)
{
    HelpMenu* menu = m_session.frame() ? m_session.frame()->helpMenu() : nullptr;
    if (!menu)
        return fail("there is no frame");
    // Case and outer blanks do not matter, so " Keys " works like "keys".
    const QString wanted = what.trimmed().toLower();
    if (wanted == "keys")
        return triggerFrameAction(menu->keysAction());
    if (wanted == "about")
        return triggerFrameAction(menu->aboutAction());
    if (wanted != "close")
        return fail("\"help\" takes keys, about or close");
    // Either window may be absent, and closing with none open succeeds. The wait ends only when
    // the menu reports neither window any more, so a following step does not meet one that is
    // still going away.
    if (QWidget* keys = menu->keysWindow())
        keys->close();
    if (QWidget* about = menu->aboutBox())
        about->close();
    return waitFor([menu] { return !menu->keysWindow() && !menu->aboutBox(); }, "the help's windows to close");
}

bool ScriptRunner::administer(const QString&)
{
    if (!m_session.loggedIn())
        return fail("nobody is logged in");
    MainFrame* frame = m_session.frame();
    QAction* entry = frame->administerAction();
    // Shown once the security module has said that the person administers.
    return waitFor(
        [frame, entry] {
            auto* window = frame->findChild<AdminWindow*>();
            if (!window && entry->isVisible())
                entry->trigger();
            return window && window->isVisible() && !window->users()->busy();
        },
        "the administration window");
}

bool ScriptRunner::expectStatus(const QString& text)
{
    const QString status = m_session.frame() ? m_session.frame()->status() : QString();
    return status.contains(text) ? true : fail("the status line says \"" + status + "\", not \"" + text + "\"");
}

bool ScriptRunner::waitStatus(const QString& text)
{
    return waitFor([this, text] { return m_session.frame() && m_session.frame()->status().contains(text); },
        "the status line to say \"" + text + "\"");
}

bool ScriptRunner::expectControlStatus(const QString& text)
{
    const QString shown = m_session.frame() ? m_session.frame()->controlStatus() : QString();
    return shown == text ? true : fail("the status line shows \"" + shown + "\", not \"" + text + "\"");
}

bool ScriptRunner::status(const QString&)
{
    out("STATUS " + (m_session.frame() ? m_session.frame()->status() : QString()));
    return true;
}

bool ScriptRunner::language(const QString& code)
{
    HostLanguage* session = HostLanguage::active();
    if (!session)
        return fail("this session cannot change its language");
    if (!isLanguageOption(code))
        return fail("\"" + code + "\" is no language");
    session->apply(resolveLanguage(code));
    out("LANGUAGE " + session->language());
    return true;
}

bool ScriptRunner::snap(const QString& name)
{
    savePicture(name);
    return true;
}

bool ScriptRunner::theme(const QString& which)
{
    const QString wanted = which.trimmed().toLower();
    if (wanted != "dark" && wanted != "light")
        return fail("\"theme\" takes dark or light");
    if (!m_lightTheme)
        m_lightTheme.emplace(QApplication::style()->name(), QApplication::palette());
    const bool light = wanted == "light";
    QApplication::setStyle(light ? m_lightTheme->first : QString("Fusion"));
    const QPalette palette = light ? m_lightTheme->second : darkPalette();
    QApplication::setPalette(palette);
    // The widgets take the new palette from their event queue.
    const QColor window = palette.color(QPalette::Window);
    return waitFor(
        [this, window] { return m_session.frame() && m_session.frame()->palette().color(QPalette::Window) == window; },
        light ? "the windows to take their palette back" : "the windows to take the dark palette");
}

bool ScriptRunner::quit(const QString&)
{
    m_session.end();
    return true;
}

}
