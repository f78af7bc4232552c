#include "WindowView.h"

#include "DisplayStyle.h"
#include "DropList.h"
#include "ImageConvert.h"
#include "KeyCodes.h"
#include "StatusText.h"
#include "TreeList.h"

#include "runtime/Resources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>

namespace qtdisplay {

namespace {

// The text an entry last handed to its variable, or was given by a snapshot.
constexpr const char* kSentProperty = "qurvoSent";
// What an immediate entry sent while the user typed and no snapshot has
// given back yet, oldest first.
constexpr const char* kEchoesProperty = "qurvoEchoes";

// Whether a snapshot's `value` of an immediate entry gives back what the
// user typed (it is then no change of the window's code); the texts sent
// before it are given back too, or never will be.
bool isEcho(QLineEdit* entry, const QString& value)
{
    QStringList echoes = entry->property(kEchoesProperty).toStringList();
    const qsizetype at = echoes.indexOf(value);
    if (at < 0) {
        entry->setProperty(kEchoesProperty, QStringList());
        return false;
    }
    entry->setProperty(kEchoesProperty, echoes.mid(at + 1));
    return true;
}

// Whether `text` differs from what the entry last handed over; from now on
// it is what the entry has handed over.
bool markSent(QLineEdit* entry, const QString& text)
{
    if (text == entry->property(kSentProperty).toString())
        return false;
    entry->setProperty(kSentProperty, text);
    return true;
}

// What a screen reader says for a control: the name declared for it, else
// its text without the mnemonic mark, its tooltip (the control's, then its
// column's) or its status text; the control's own name only as a last resort.
QString accessibleNameOf(const rt::ControlSnapshot& c)
{
    if (!c.accessibleName.empty())
        return fromCp1252(c.accessibleName);
    QString text = fromCp1252(c.text);
    text.remove(QLatin1Char('&'));
    if (!text.trimmed().isEmpty())
        return text;
    for (const std::string* said : { &c.tooltip, &c.format.tooltip, &c.statusText }) {
        if (!said->empty())
            return fromCp1252(*said);
    }
    QString name = fromCp1252(c.name);
    if (name.startsWith(QLatin1Char('?')))
        name.remove(0, 1);
    return name;
}

void setTextColour(QPalette& palette, const QColor& text)
{
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
}

bool declaresColours(const rt::ControlSnapshot& c)
{
    return c.background >= 0 || c.foreground >= 0 || c.font.colour >= 0;
}

bool sameFace(const rt::FontDecl& a, const rt::FontDecl& b)
{
    return a.face == b.face && a.points == b.points && a.weight == b.weight;
}

// A declared background comes with its text colour: the declared one, else
// one that stands out on it, so that a dark desktop theme does not write
// light text on it. A control that declares no colours has no palette of
// its own and draws in its window's.
void setColours(QWidget* widget, const rt::ControlSnapshot& c, const rt::ControlSnapshot* before)
{
    const bool fills = c.kind == rt::ControlKind::Check || c.kind == rt::ControlKind::Prompt;
    if (!declaresColours(c)) {
        if (widget->testAttribute(Qt::WA_SetPalette)) {
            widget->setPalette(QPalette());
            if (fills)
                widget->setAutoFillBackground(false);
        }
        return;
    }
    if (before && before->background == c.background && before->foreground == c.foreground
        && before->font.colour == c.font.colour)
        return;
    QPalette palette = widget->palette();
    QColor fg = colour(c.foreground);
    if (!fg.isValid())
        fg = colour(c.font.colour);
    if (QColor bg = colour(c.background); bg.isValid()) {
        palette.setColor(QPalette::Base, bg);
        palette.setColor(QPalette::Button, bg);
        if (fills)
            palette.setColor(QPalette::Window, bg);
        setTextColour(palette, textColourOn(bg, fg));
    } else if (fg.isValid()) {
        setTextColour(palette, fg);
    }
    widget->setPalette(palette);
    if (fills)
        widget->setAutoFillBackground(c.background >= 0);
}

rt::Event inputEvent(int kind, int control = 0)
{
    rt::Event e;
    e.event = kind;
    e.control = control;
    return e;
}

}

WindowView::WindowView(uint64_t window)
    : QWidget(nullptr)
    , m_window(window)
    , m_status(new StatusText(this))
    , m_style(DisplayStyle::forApplication())
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (m_style)
        m_style->take(this);
}

QWidget* WindowView::control(int number) const
{
    auto it = m_controls.find(number);
    return it == m_controls.end() ? nullptr : it->second;
}

void WindowView::apply(const rt::WindowSnapshot& snapshot)
{
    m_applying = true;
    rt::WindowSnapshot old = std::move(m_last);
    m_last = snapshot;
    bool first = !m_built;

    if (first || !sameFace(old.font, snapshot.font)) {
        setFont(resolveFont(snapshot.font, QApplication::font()));
        m_units = DialogUnits(font());
    }
    if (first || old.background != snapshot.background) {
        QPalette palette = this->palette();
        if (QColor bg = colour(snapshot.background); bg.isValid()) {
            palette.setColor(QPalette::Window, bg);
            palette.setColor(QPalette::WindowText, textColourOn(bg, colour(snapshot.font.colour)));
        }
        setPalette(palette);
        setAutoFillBackground(true);
    }
    QString title = fromCp1252(snapshot.title);
    // Qt names a window with no title after the program; a blank keeps a
    // window declared without one untitled.
    setWindowTitle(title.isEmpty() ? QStringLiteral(" ") : title);
    // An untitled window is called what it declares for screen readers.
    setAccessibleName(title.isEmpty() ? fromCp1252(snapshot.accessibleName) : title);
    if (first && (snapshot.minWidth > 0 || snapshot.minHeight > 0)) {
        // Never more than the screen leaves: a window larger than it could
        // not be shown whole at all.
        QSize least(m_units.toX(snapshot.minWidth), m_units.toY(snapshot.minHeight));
        fitToScreen(least);
        setMinimumSize(least);
    }
    if (first || old.at.width != snapshot.at.width || old.at.height != snapshot.at.height) {
        if (snapshot.at.width > 0 && snapshot.at.height > 0) {
            QSize size(m_units.toX(snapshot.at.width), m_units.toY(snapshot.at.height));
            if (first && fitToScreen(size)) {
                // The window's code learns the size the screen left it, as
                // if the user had made it so, once this drawing is done.
                QMetaObject::invokeMethod(
                    this, [this] { deliverSize(); }, Qt::QueuedConnection);
            }
            resize(size);
        }
    }
    if (snapshot.at.x != rt::kDefault && snapshot.at.y != rt::kDefault
        && (first || old.at.x != snapshot.at.x || old.at.y != snapshot.at.y))
        move(m_units.toX(snapshot.at.x), m_units.toY(snapshot.at.y));

    m_defaultButton = 0;
    for (const auto& c : snapshot.controls) {
        if (c.kind == rt::ControlKind::Button && c.isDefault)
            m_defaultButton = c.number;
    }
    for (const auto& c : snapshot.controls) {
        const rt::ControlSnapshot* before = nullptr;
        auto was = std::find_if(old.controls.begin(), old.controls.end(),
            [&](const rt::ControlSnapshot& o) { return o.number == c.number; });
        if (was != old.controls.end())
            before = &*was;
        QWidget* widget = control(c.number);
        if (!widget) {
            widget = create(c);
            if (m_style)
                m_style->take(widget);
            m_status->watch(widget);
            m_controls[c.number] = widget;
            before = nullptr;
        }
        update(widget, c, before);
    }
    setAlerts(snapshot.alertKeys);
    if (first) {
        orderTabs();
        // Given before the window is shown, it is the focus when it is.
        if (QWidget* focus = control(snapshot.firstFocus))
            focus->setFocus(Qt::OtherFocusReason);
    }
    const bool shownAgain = m_built && isHidden() && !snapshot.hidden;
    if (first && m_place && (snapshot.at.x == rt::kDefault || snapshot.at.y == rt::kDefault)) {
        const QSize before = size();
        m_place(*this);
        // The window's code learns a size the placing gave it, once this
        // drawing is done.
        if (size() != before)
            QMetaObject::invokeMethod(
                this, [this] { deliverSize(); }, Qt::QueuedConnection);
    }
    m_built = true;
    setVisible(!snapshot.hidden);
    if (shownAgain) {
        // A window hidden and shown again comes back in front, with the focus.
        raise();
        activateWindow();
    }
    m_applying = false;
}

QWidget* WindowView::create(const rt::ControlSnapshot& c)
{
    int number = c.number;
    // The slot for a list's row, sent as an event of `kind`.
    auto sendRow = [this, number](int kind) {
        return [this, number, kind](long row) {
            rt::Event e = inputEvent(kind, number);
            e.choice = row;
            deliver(e);
        };
    };
    switch (c.kind) {
    case rt::ControlKind::Button: {
        auto* button = new QPushButton(this);
        button->setAutoDefault(false);
        connect(
            button, &QPushButton::clicked, this, [this, number] { deliver(inputEvent(rt::EVENT::Accepted, number)); });
        return button;
    }
    case rt::ControlKind::List: {
        auto* list = new TreeList(this);
        connect(list, &TreeList::rowAccepted, this, sendRow(rt::EVENT::Accepted));
        connect(list, &TreeList::rowSelected, this, sendRow(rt::EVENT::NewSelection));
        connect(list, &TreeList::pictureClicked, this, [this, number](long row, int column) {
            rt::Event e = inputEvent(rt::EVENT::Accepted, number);
            e.choice = row;
            e.column = column;
            deliver(e);
        });
        connect(list, &TreeList::branchToggled, this, [this, number](long row, bool open) {
            rt::Event e = inputEvent(open ? rt::EVENT::Expanded : rt::EVENT::Contracted, number);
            e.branch = row;
            // While a snapshot is drawn, the list opens the branches above
            // the current row it was given, so that the row can be seen; the
            // queue learns it once the drawing is done. This is on purpose:
            // a search hit opened to be shown is written into the levels, so
            // that "Contraer Todo" and "Expandir Todo" start from what the
            // list shows.
            if (m_applying)
                QMetaObject::invokeMethod(
                    this, [this, e] { deliver(e); }, Qt::QueuedConnection);
            else
                deliver(e);
        });
        return list;
    }
    case rt::ControlKind::Sheet: return new QTabWidget(this);
    case rt::ControlKind::Tab: {
        auto* page = new QWidget;
        if (auto* sheet = qobject_cast<QTabWidget*>(control(c.parent)))
            sheet->addTab(page, QString());
        else
            page->setParent(this);
        return page;
    }
    case rt::ControlKind::Check: {
        auto* box = new QCheckBox(this);
        connect(box, &QCheckBox::clicked, this, [this, number](bool on) {
            rt::Event e = inputEvent(rt::EVENT::Accepted, number);
            e.checked = on ? 1 : 0;
            deliver(e);
        });
        return box;
    }
    case rt::ControlKind::Entry: {
        auto* entry = new QLineEdit(this);
        auto send = [this, number, entry](bool always) {
            // Focus leaves the entry also when the window's code hides the
            // window: the text stays unsent until the user accepts it.
            if (m_applying)
                return;
            QString text = entry->text();
            if (!markSent(entry, text) && !always)
                return;
            rt::Event e = inputEvent(rt::EVENT::Accepted, number);
            e.text = toCp1252(text);
            deliver(e);
        };
        connect(entry, &QLineEdit::returnPressed, this, [send] { send(true); });
        connect(entry, &QLineEdit::editingFinished, this, [send] { send(false); });
        if (c.immediate) {
            // Only what the user does: a snapshot's text changes no text edited.
            connect(entry, &QLineEdit::textEdited, this, [this, number, entry](const QString& text) {
                if (m_applying || !markSent(entry, text))
                    return;
                entry->setProperty(kEchoesProperty, entry->property(kEchoesProperty).toStringList() << text);
                rt::Event e = inputEvent(rt::EVENT::NewSelection, number);
                e.text = toCp1252(text);
                deliver(e);
            });
        }
        return entry;
    }
    case rt::ControlKind::DropList: {
        auto* list = new DropList(this);
        connect(list, &DropList::rowAccepted, this, sendRow(rt::EVENT::Accepted));
        connect(list, &DropList::rowSelected, this, sendRow(rt::EVENT::NewSelection));
        return list;
    }
    case rt::ControlKind::Prompt: break;
    }
    // A prompt declared taller than a line wraps its text over the lines.
    auto* label = new QLabel(this);
    label->setWordWrap(true);
    return label;
}

void WindowView::update(QWidget* widget, const rt::ControlSnapshot& c, const rt::ControlSnapshot* before)
{
    QString text = fromCp1252(c.text);
    if (c.kind != rt::ControlKind::Tab) {
        // A control in its window's font has none of its own.
        if (!sameFace(c.font, m_last.font))
            widget->setFont(resolveFont(c.font, font()));
        else if (widget->testAttribute(Qt::WA_SetFont))
            widget->setFont(QFont());
        setColours(widget, c, before);
    }
    widget->setToolTip(fromCp1252(c.tooltip));
    widget->setStatusTip(fromCp1252(c.statusText));
    widget->setAccessibleName(accessibleNameOf(c));
    widget->setEnabled(!c.disabled);

    if (!c.cursor.empty() && (!before || before->cursor != c.cursor)) {
        if (const rt::ImageDecl* image = rt::findImage(c.cursor)) {
            QCursor cursor = imageCursor(*image);
            widget->setCursor(cursor);
            if (auto* view = qobject_cast<QAbstractItemView*>(widget))
                view->viewport()->setCursor(cursor);
        }
    }

    switch (c.kind) {
    case rt::ControlKind::Button: {
        auto* button = static_cast<QPushButton*>(widget);
        button->setText(text);
        button->setDefault(c.isDefault);
        if (!c.icon.empty() && (!before || before->icon != c.icon)) {
            if (const rt::ImageDecl* image = rt::findImage(c.icon)) {
                button->setIcon(crispIcon(*image));
                button->setIconSize(QSize(image->width, image->height));
            }
        }
        break;
    }
    case rt::ControlKind::List: {
        // Enter on a list of a window with a default button presses the button.
        static_cast<TreeList*>(widget)->setEnterAccepts(m_defaultButton == 0);
        std::vector<int> widths;
        for (const auto& column : c.columns)
            widths.push_back(m_units.toX(column.width));
        static_cast<TreeList*>(widget)->setRows(
            c, m_units.toX(c.format.indent), !before || before->choice != c.choice, widths);
        break;
    }
    case rt::ControlKind::Tab:
        if (auto* sheet = qobject_cast<QTabWidget*>(control(c.parent))) {
            int index = sheet->indexOf(widget);
            sheet->setTabText(index, text);
            sheet->setTabToolTip(index, fromCp1252(c.tooltip));
        }
        break;
    case rt::ControlKind::Check: {
        auto* box = static_cast<QCheckBox*>(widget);
        box->setText(text);
        QSignalBlocker quiet(box);
        if (!before || before->checked != c.checked)
            box->setChecked(c.checked);
        break;
    }
    case rt::ControlKind::Entry: {
        auto* entry = static_cast<QLineEdit*>(widget);
        // Setting the limit puts the caret at the end, even at the same
        // limit: only a new one is set, so that a redraw leaves the caret of
        // a field the user is typing in where it is.
        if (int limit = c.maxLength > 0 ? c.maxLength : 32767; entry->maxLength() != limit)
            entry->setMaxLength(limit);
        // Only a value that the window's code changed replaces the text, and
        // shows it from its start: what the user is typing stays until it is
        // sent.
        if (!before || before->value != c.value) {
            QString value = fromCp1252(c.value);
            // An immediate entry's snapshots come after each key: one that
            // gives back a text typed before the last keys would undo them.
            if (c.immediate && isEcho(entry, value))
                break;
            if (entry->text() != value) {
                entry->setText(value);
                entry->setCursorPosition(0);
            }
            entry->setProperty(kSentProperty, value);
        }
        break;
    }
    case rt::ControlKind::DropList:
        static_cast<DropList*>(widget)->setRows(c, before, m_units.toX(c.format.indent), m_units.toX(c.format.width));
        break;
    case rt::ControlKind::Sheet: break;
    case rt::ControlKind::Prompt: static_cast<QLabel*>(widget)->setText(text); break;
    }

    if (c.kind == rt::ControlKind::Tab)
        return;
    if (!before || before->at != c.at || before->font.face != c.font.face)
        place(widget, c);
    if (c.parent != 0)
        widget->raise();
    widget->setVisible(!hiddenWithin(c));
}

void WindowView::place(QWidget* widget, const rt::ControlSnapshot& c)
{
    // The size the control would take is measured only when one is not declared.
    QSize hint;
    if (c.at.width == rt::kDefault || c.at.height == rt::kDefault)
        hint = widget->sizeHint();
    int x = c.at.x == rt::kDefault ? 0 : m_units.toX(c.at.x);
    int y = c.at.y == rt::kDefault ? 0 : m_units.toY(c.at.y);
    int w = c.at.width == rt::kDefault ? hint.width() : m_units.toX(c.at.width);
    int h = c.at.height == rt::kDefault ? hint.height() : m_units.toY(c.at.height);
    widget->setGeometry(x, y, w, h);
}

bool WindowView::hiddenWithin(const rt::ControlSnapshot& c) const
{
    const rt::ControlSnapshot* at = &c;
    for (int depth = 0; at && depth < 16; ++depth) {
        if (at->hidden)
            return true;
        int parent = at->parent;
        if (parent == 0)
            return false;
        auto it = std::find_if(m_last.controls.begin(), m_last.controls.end(),
            [&](const rt::ControlSnapshot& o) { return o.number == parent; });
        at = it == m_last.controls.end() ? nullptr : &*it;
    }
    return false;
}

void WindowView::setAlerts(const std::vector<int>& keys)
{
    for (auto it = m_alerts.begin(); it != m_alerts.end();) {
        if (std::find(keys.begin(), keys.end(), it->first) == keys.end()) {
            delete it->second;
            it = m_alerts.erase(it);
        } else {
            ++it;
        }
    }
    for (int key : keys) {
        QKeySequence sequence = keySequence(key);
        if (sequence.isEmpty() || m_alerts.count(key))
            continue;
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] {
            rt::Event e = inputEvent(rt::EVENT::AlertKey);
            e.keycode = key;
            deliver(e);
        });
        m_alerts[key] = shortcut;
    }
}

// Tab goes through the controls in their declared order.
void WindowView::orderTabs()
{
    QWidget* previous = nullptr;
    for (const auto& [number, widget] : m_controls) {
        if (widget->focusPolicy() == Qt::NoFocus || qobject_cast<QTabWidget*>(widget))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void WindowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_built || m_applying || m_closing)
        return;
    deliverSize();
}

void WindowView::deliverSize()
{
    rt::Event e = inputEvent(rt::EVENT::Sized);
    e.size = rt::Rect { m_last.at.x, m_last.at.y, m_units.fromX(width()), m_units.fromY(height()) };
    deliver(e);
}

// A window opens no larger than the screen's free area leaves room for,
// its title bar included; whether `size` had to shrink.
bool WindowView::fitToScreen(QSize& size) const
{
    QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on)
        return false;
    const QSize room = on->availableGeometry().size()
        - QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    const QSize fitted = size.boundedTo(room);
    if (fitted == size)
        return false;
    size = fitted;
    return true;
}

// Esc closes a small window as its close box does; Enter presses the
// focused button, else the default button, unless an entry took it as its
// own.
void WindowView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape && m_last.dialog) {
        deliver(inputEvent(rt::EVENT::CloseWindow));
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        auto* pressed = qobject_cast<QPushButton*>(focus);
        if (!pressed && !qobject_cast<QLineEdit*>(focus))
            pressed = qobject_cast<QPushButton*>(control(m_defaultButton));
        if (pressed && pressed->isEnabled() && pressed->isVisible()) {
            pressed->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void WindowView::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    if (!deliver(inputEvent(rt::EVENT::CloseWindow)))
        event->accept();
}

void WindowView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_status->clear();
}

void WindowView::closeFromRuntime()
{
    m_closing = true;
    close();
}

// Whatever a widget signals while a snapshot is being applied was caused
// by the window's code, not by the user, and is not sent back. Every event
// the user causes carries the text typed into the window's entries that has
// not been handed over yet: a mnemonic or Enter elsewhere moves no focus,
// and whatever the event does must read what was typed.
bool WindowView::deliver(rt::Event event)
{
    if (m_applying)
        return false;
    for (const auto& [number, widget] : m_controls) {
        auto* entry = qobject_cast<QLineEdit*>(widget);
        if (!entry || !entry->isEnabled() || (number == event.control && event.text))
            continue;
        QString text = entry->text();
        if (!markSent(entry, text))
            continue;
        event.typed.push_back({ number, toCp1252(text) });
    }
    event.window = m_window;
    return rt::deliverInput(m_window, std::move(event));
}

}
