// What a window shows: the snapshot of its model that the display draws.

#include "WindowModel.h"

namespace rt {

using namespace detail;

namespace {

// A picture "sN" shows at most N characters.
std::string throughPicture(std::string text, const std::string& picture)
{
    // A lone "s" has no number to read, so it is left alone like any other picture and the text
    // stays whole.
    if (picture.size() > 1 && (picture[0] == 's' || picture[0] == 'S')) {
        long n = toNumber(std::string_view(picture).substr(1));
        // With "s3", "Madrid" becomes "Mad", while "Ana" is kept as it is. Since toNumber gives 0
        // for what is no number, the test for n > 0 keeps a picture such as "sx" from emptying the
        // text.
        if (n > 0 && text.size() > static_cast<std::size_t>(n))
            text.resize(n);
    }
    return text;
}

}

namespace detail {

std::string rowText(const QueueBase& q, const ListFormat& format, std::size_t row)
{
    // Rows count from 1 here, as in the loop of snapshotThrough. A number is written in plain
    // decimal, and only text has blanks to clip.
    const FieldValue v = q.field(row, format.textField);
    return v.isText ? std::string(CLIP(v.text)) : std::to_string(v.number);
}

}

// The pointer is only borrowed for the call: the model's shared_ptr keeps the translation alive
// meanwhile. It is null when the window has none.
WindowSnapshot Window::snapshot() const { return snapshotThrough(m_impl->translation.get()); }

// A null translation asks for the same snapshot without the window's translation, whatever the
// model holds.
WindowSnapshot Window::ownSnapshot() const { return snapshotThrough(nullptr); }

WindowSnapshot Window::snapshotThrough(const Translation* translation) const
{
    const Impl& m = *m_impl;
    // Texts meant for the user go through this one function, so both kinds of snapshot differ only
    // here. Names, the structure, cursors, icons and column images are copied untranslated, being
    // identifiers and not wording.
    auto shown = [translation](std::string_view text) { return shownThrough(translation, text); };
    WindowSnapshot s;
    s.window = m.id;
    s.thread = m.thread;
    s.structure = std::string(m.decl->structure);
    s.title = shown(m.title);
    s.accessibleName = shown(m.decl->accessibleName);
    s.dialog = m.decl->dialog;
    s.firstFocus = m.decl->firstFocus;
    s.minWidth = m.decl->minWidth;
    s.minHeight = m.decl->minHeight;
    s.owner = m.owner;
    s.at = m.at;
    s.font = m.decl->font;
    s.background = m.decl->background;
    s.hidden = m.hidden;
    s.alertKeys = m.alertKeys;
    s.controls.reserve(m.controls.size());
    // The snapshot keeps the model's order, in which a control's index is its number less one.
    for (const ControlState& c : m.controls) {
        const ControlDecl& d = *c.decl;
        ControlSnapshot cs;
        cs.number = d.number;
        cs.name = std::string(d.name);
        cs.kind = d.kind;
        cs.parent = d.parent;
        cs.at = c.at;
        cs.text = shown(c.text);
        // A control that names no typeface takes the window's whole font, not just its face.
        cs.font = d.font.face.empty() ? m.decl->font : d.font;
        cs.background = d.background;
        cs.foreground = d.foreground;
        cs.tooltip = shown(d.tooltip);
        cs.statusText = shown(d.statusText);
        cs.accessibleName = shown(d.accessibleName);
        cs.isDefault = d.isDefault;
        // The declaration may set this on any kind of control, but it is passed on for entries
        // alone.
        cs.immediate = d.immediate && d.kind == ControlKind::Entry;
        cs.cursor = std::string(d.cursor);
        cs.icon = std::string(d.icon);
        cs.format = c.format;
        // The line above copied the tooltip untranslated along with the rest of the format, so it
        // must be replaced after that copy.
        cs.format.tooltip = shown(c.format.tooltip);
        cs.dropRows = d.dropRows;
        for (const ListColumnDecl& column : d.columns)
            cs.columns.push_back(
                { shown(column.heading), column.width, std::string(column.image), std::string(column.noImage) });
        cs.hidden = c.hidden;
        cs.disabled = c.disabled;
        cs.choice = c.choice;
        // Other kinds never ask for a queue, and a list without one simply shows no rows.
        if (QueueBase* q = bindsQueue(d.kind) ? boundQueue(c) : nullptr) {
            const ListFormat& f = c.format;
            // Queue rows run from 1 up to and including records(), so an empty queue adds nothing.
            for (std::size_t row = 1; row <= q->records(); ++row) {
                ListRowView r;
                // The text is translated first and cut afterwards, so the picture limits what is
                // really shown, however long the translation is.
                r.text = throughPicture(shown(rowText(*q, f, row)), f.picture);
                // Zero means the list has no colours. Otherwise four fields in a row hold them: a
                // colourField of 5 reads foreground, background and the two selected colours from
                // fields 5, 6, 7 and 8.
                if (f.colourField) {
                    r.foreground = q->field(row, f.colourField).number;
                    r.background = q->field(row, f.colourField + 1).number;
                    r.selectedForeground = q->field(row, f.colourField + 2).number;
                    r.selectedBackground = q->field(row, f.colourField + 3).number;
                }
                if (f.iconField)
                    r.icon = q->field(row, f.iconField).number;
                if (f.levelField)
                    r.level = q->field(row, f.levelField).number;
                // Cells follow the order of cs.columns, so the same index finds a cell and its
                // heading. The list's picture is not applied to them.
                for (const ListColumnDecl& column : d.columns) {
                    const FieldValue v = q->field(row, static_cast<std::size_t>(column.field));
                    r.cells.push_back(shown(v.isText ? std::string(CLIP(v.text)) : std::to_string(v.number)));
                }
                cs.rows.push_back(std::move(r));
            }
        }
        if (d.kind == ControlKind::Entry) {
            // A bound entry shows what its variable holds at this moment, and the variable's fixed
            // size becomes the limit on typing. An unbound one falls back to the control's text,
            // already translated above.
            if (FixedStringRef ref = boundText(c); ref.data) {
                cs.maxLength = static_cast<int>(ref.size);
                cs.value = shown(CLIP(ref.view()));
            } else {
                cs.value = cs.text;
            }
        }
        if (d.kind == ControlKind::Check) {
            // The box is checked when the bound byte equals the declared value read as a number:
            // with "1", a byte of 1 checks it and a byte of 0 does not. Without a bound byte,
            // checked keeps its default.
            if (uint8_t* byte = boundByte(c))
                cs.checked = *byte == toNumber(d.trueValue);
        }
        s.controls.push_back(std::move(cs));
    }
    return s;
}

}
