#include "WindowManager.h"

#include "ToolbarClass.h"
#include "TranslatorClass.h"

#include "runtime/EventQueue.h"
#include "runtime/Trace.h"
#include "runtime/Window.h"

#include <string>

WindowManager::WindowManager(Journal journal)
    : m_journal(journal)
{
}

void WindowManager::traceCall(std::string_view what, std::string_view result) const
{
    if (m_journal == Journal::Quiet)
        return;
    std::string rest = "WindowManager." + std::string(what);
    if (!result.empty())
        rest += " -> " + std::string(result);
    rt::trace::write("CALL", rest);
}

WindowManager::~WindowManager()
{
    if (m_toolbar && m_toolbar->manager() == this)
        m_toolbar->attach(nullptr);
}

uint8_t WindowManager::Init()
{
    Dead = false;
    Response = 0;
    traceCall("Init", "0");
    return Level::Benign;
}

uint8_t WindowManager::Kill()
{
    // The window itself belongs to whoever opened it; the manager only lets
    // go of it, and of the toolbar that served it.
    if (m_window && m_window->isOpen())
        m_window->close();
    if (m_toolbar && m_toolbar->manager() == this)
        m_toolbar->attach(nullptr);
    Dead = true;
    traceCall("Kill", "0");
    return Level::Benign;
}

uint8_t WindowManager::Run()
{
    uint8_t level = Init();
    if (level == Level::Benign) {
        while (m_window && m_window->nextEvent()) {
            if (TakeEvent() == Level::Fatal)
                break;
        }
    }
    Kill();
    if (Response == 0)
        Response = ResponseCode::Cancelled;
    traceCall("Run", std::to_string(Response));
    return Response;
}

uint8_t WindowManager::Run(uint16_t number, uint8_t request)
{
    // This system's windows open no procedure-level form of their own, so a
    // request is recorded for whoever asks and answered as handled.
    m_runNumber = number;
    m_runRequest = request;
    traceCall("Run number=" + std::to_string(number) + " request=" + std::to_string(request), "0");
    return Level::Benign;
}

uint8_t WindowManager::TakeEvent()
{
    if (!m_window)
        return Level::Benign;
    switch (m_window->event().event) {
    case rt::EVENT::Accepted: return TakeAccepted();
    case rt::EVENT::NewSelection: return TakeNewSelection();
    default: return TakeWindowEvent();
    }
}

uint8_t WindowManager::TakeAccepted() { return Level::Benign; }

uint8_t WindowManager::TakeNewSelection() { return Level::Benign; }

uint8_t WindowManager::TakeWindowEvent()
{
    if (m_window && m_window->event().event == rt::EVENT::CloseWindow) {
        if (Response == 0)
            Response = ResponseCode::Cancelled;
        m_window->close();
    }
    return Level::Benign;
}

void WindowManager::Open(rt::Window& window)
{
    m_window = &window;
    // The window speaks the chosen language from its first picture on.
    if (m_translator)
        m_translator->TranslateWindow(window);
    window.show();
    traceCall("Open window=" + std::to_string(window.id()));
}

void WindowManager::AddItem(ToolbarClass& toolbar)
{
    m_toolbar = &toolbar;
    toolbar.attach(this);
}

void WindowManager::AddItem(TranslatorClass& translator) { m_translator = &translator; }

void WindowManager::SetAlerts()
{
    // The keys this library's windows alert as standard are those of their
    // toolbars; this system's toolbars have none, so what remains is to make
    // sure the display knows every key the window has alerted so far.
    if (m_window)
        m_window->display();
}

void WindowManager::Update()
{
    // The runtime stores what the user entered, checked or chose into the
    // bound variables before an event is handed out, so they are already
    // up to date; the call stays for the order the windows rely on.
    traceCall("Update");
}

void WindowManager::Reset(uint8_t force)
{
    if (m_window && m_window->isOpen())
        m_window->display();
    traceCall("Reset force=" + std::to_string(force));
}

void WindowManager::PostCompleted()
{
    Response = ResponseCode::Completed;
    if (!m_window || !m_window->isOpen())
        return;
    rt::Event e;
    e.event = rt::EVENT::CloseWindow;
    e.window = m_window->id();
    rt::postEvent(m_window->thread(), e);
}
