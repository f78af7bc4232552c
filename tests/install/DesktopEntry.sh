#!/bin/sh
# The menu entry is valid for the desktop's tools, names the program in
# Spanish under Office and starts it without a terminal; the icon is an SVG
# that renders at the sizes a menu asks for.
#
#   DesktopEntry.sh DESKTOP_FILE ICON_FILE
. "$(dirname "$0")/common.sh"
desktop=$1
icon=$2

desktop-file-validate "$desktop" > "$work/validate" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate")"
[ ! -s "$work/validate" ] || fail "desktop-file-validate warns: $(cat "$work/validate")"

value() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(value Type)" = Application ] || fail "Type is '$(value Type)'"
[ "$(value Name)" = "Sistema de Documentación" ] || fail "Name is '$(value Name)', not the frame's title"
[ -n "$(value Comment)" ] || fail "no Comment"
# In English as the English session names the frame.
[ "$(value 'Name\[en\]')" = "Documentation System" ] || fail "Name[en] is '$(value 'Name\[en\]')'"
value 'Comment\[en\]' | grep -q "Documentation System" || fail "Comment[en] is '$(value 'Comment\[en\]')'"
value Comment | grep -q "Sistema de Documentación" || fail "the Comment does not say what it opens: '$(value Comment)'"
case ";$(value Categories)" in
    *";Office;"*) ;;
    *) fail "Categories '$(value Categories)' lack Office" ;;
esac
[ "$(value Exec)" = qurvo-host ] || fail "Exec is '$(value Exec)'"
[ "$(value Terminal)" = false ] || fail "Terminal is '$(value Terminal)'"
[ "$(value Icon)" = "$(basename "$icon" .svg)" ] || fail "Icon '$(value Icon)' is not the icon file's name"

for size in 16 48 256; do
    if rsvg-convert -w $size -h $size "$icon" -o "$work/icon-$size.png" 2> "$work/rsvg"; then
        file "$work/icon-$size.png" | grep -q "PNG image data, $size x $size" \
            || fail "icon at $size px: $(file "$work/icon-$size.png")"
    else
        fail "the icon does not render at $size px: $(cat "$work/rsvg")"
    fi
done

finish
