/*
 * Turns PO text into a Catalogue and back, and keeps such catalogues on disk. Parsing goes line by
 * line through one pending entry, which is checked and moved into the list when a blank line, the
 * start of another entry or the end of the text closes it. Writing goes the other way, under a
 * header built afresh. The file functions wrap both: they add the path to error messages, and
 * every write happens while a WriteLock on the path is held. Texts are UTF-8 in the file and pass
 * through rt::fromUtf8 and rt::toUtf8 at the border.
 */
#include "PoFile.h"

#include "FileText.h"

#include "runtime/Cp1252.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace {

std::string lineError(int line, const std::string& why) { return "línea " + std::to_string(line) + ": " + why; }

// The text between the quotes of `s` (which starts at the opening quote),
// its escapes read; nullopt with `why` set when it is not a string.
std::optional<std::string> readString(std::string_view s, std::string& why)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
        why = "se esperaba un texto entre comillas dobles";
        return std::nullopt;
    }
    std::string out;
    // Starts after the opening quote and stops before the closing one, so a bare quote met inside
    // is an error.
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            why = "una comilla doble dentro de un texto se escribe \\\"";
            return std::nullopt;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // The backslash needs a character after it that is not the closing quote. In the four
        // characters "a\" the backslash is at 2 and 2 + 2 >= 4, so the text is refused instead of
        // taking the final quote as escaped.
        if (i + 2 >= s.size()) {
            why = "el texto termina en una barra invertida";
            return std::nullopt;
        }
        switch (s[++i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        default: why = std::string("secuencia de escape desconocida \\") + s[i]; return std::nullopt;
        }
    }
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Dropping '\r' here lets files with CRLF line ends read like those with LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The charset a header's Content-Type names, lower-cased; empty if none.
std::string headerCharset(const std::string& header)
{
    std::string lower;
    for (char c : header)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lower.find("charset=");
    if (at == std::string::npos)
        return {};
    std::string charset;
    // Skips the 8 characters of "charset=". The header arrives with its escapes already read, so a
    // real line feed ends the value: "charset=UTF-8\n" gives "utf-8".
    for (std::size_t i = at + 8; i < lower.size() && lower[i] != '\n' && lower[i] != ' ' && lower[i] != ';'; ++i)
        charset += lower[i];
    return charset;
}

rt::Error malformed(std::string why) { return { PoError::Malformed, std::move(why) }; }

// The entry being read. `last` points into one of this object's own strings, so it holds only
// while the entry stays in place; assigning a fresh Pending clears it along with everything else.
struct Pending {
    bool open = false;
    bool fuzzy = false;
    std::optional<std::string> context, id, str;
    std::vector<std::string> comments;
    std::string* last = nullptr; // what a continuation line adds to
    int line = 0;
};

}

rt::Result<Catalogue> parsePo(std::string_view utf8)
{
    std::vector<Catalogue::Entry> entries;
    Pending entry;
    std::string why;
    bool headerSeen = false;

    // Ends the entry being read: false (with `why`) when it is incomplete.
    auto finish = [&]() -> bool {
        if (!entry.open)
            return true;
        if (!entry.id && !entry.str && !entry.context) {
            // Comments that stand alone, between sections: no entry's own.
            entry = Pending {};
            return true;
        }
        // Catches a msgctxt with no msgid, and a msgid with no msgstr. The line reported is the
        // entry's first, which may be a comment.
        if (!entry.id || !entry.str) {
            why = lineError(entry.line, "una entrada necesita msgid y msgstr");
            return false;
        }
        // An empty msgid can be judged only here, since continuation lines may still have added to
        // it. The header is checked and adds no entry; writePo writes its own.
        if (entry.id->empty()) {
            if (entry.context || headerSeen) {
                why = lineError(entry.line, "una entrada con msgid vacío que no es la cabecera");
                return false;
            }
            headerSeen = true;
            const std::string charset = headerCharset(*entry.str);
            if (!charset.empty() && charset != "utf-8" && charset != "utf8") {
                why = lineError(entry.line, "el catálogo debe estar en UTF-8, no en " + charset);
                return false;
            }
        } else {
            Catalogue::Entry e;
            // A missing msgctxt and an empty one both become the empty context.
            e.context = entry.context ? rt::fromUtf8(*entry.context) : std::string();
            e.text = rt::fromUtf8(*entry.id);
            e.translation = entry.fuzzy ? std::string() : rt::fromUtf8(*entry.str);
            e.comments = std::move(entry.comments);
            entries.push_back(std::move(e));
        }
        entry = Pending {};
        return true;
    };

    int number = 0;
    std::size_t pos = 0;
    // With `<=`, a text ending in a line feed gives one last empty line, and an empty text gives
    // exactly one. Without a final line feed, `end` becomes the size and `pos` goes one past it,
    // which ends the loop.
    while (pos <= utf8.size()) {
        std::size_t end = utf8.find('\n', pos);
        if (end == std::string_view::npos)
            end = utf8.size();
        const std::string_view line = trim(utf8.substr(pos, end - pos));
        pos = end + 1;
        ++number;
        if (line.empty()) {
            if (!finish())
                return malformed(why);
            continue;
        }
        if (line.front() == '#') {
            // Before any msgid, as between msgctxt and msgid, a comment still belongs to the open
            // entry. Between msgid and msgstr it closes an incomplete entry, which is an error.
            if (entry.id) {
                // A comment starts the next entry.
                if (!finish())
                    return malformed(why);
            }
            if (!entry.open) {
                entry.open = true;
                entry.line = number;
            }
            if (line.starts_with("#,") && line.find("fuzzy") != std::string_view::npos)
                entry.fuzzy = true;
            entry.comments.emplace_back(line);
            continue;
        }
        if (line.front() == '"') {
            // After a blank line, or when only comments have been read, there is no string to add
            // to.
            if (!entry.last)
                return malformed(lineError(number, "un texto que no continúa nada"));
            auto more = readString(line, why);
            if (!more)
                return malformed(lineError(number, why));
            *entry.last += *more;
            continue;
        }
        const std::size_t space = line.find_first_of(" \t");
        const std::string_view keyword = line.substr(0, space);
        // A keyword standing alone leaves `rest` empty, and readString then refuses it for lack of
        // quotes.
        const std::string_view rest = space == std::string_view::npos ? std::string_view {} : trim(line.substr(space));
        std::optional<std::string>* field = nullptr;
        if (keyword == "msgctxt") {
            // No blank line is needed between entries: once a msgid is there, msgctxt or msgid
            // closes that entry. A msgid following its own msgctxt finds no id yet and joins it.
            if (entry.id && !finish())
                return malformed(why);
            field = &entry.context;
        } else if (keyword == "msgid") {
            if (entry.id && !finish())
                return malformed(why);
            field = &entry.id;
        } else if (keyword == "msgstr") {
            if (!entry.id)
                return malformed(lineError(number, "msgstr sin su msgid"));
            field = &entry.str;
        } else if (keyword == "msgid_plural" || keyword.starts_with("msgstr[")) {
            return malformed(lineError(number, "este sistema no usa formas plurales"));
        } else {
            return malformed(lineError(number, "palabra clave desconocida \"" + std::string(keyword) + "\""));
        }
        // Reached by a second msgctxt or msgstr. A second msgid never gets here, because finish()
        // has either emptied the entry or failed.
        if (*field)
            return malformed(lineError(number, std::string(keyword) + " dado dos veces"));
        auto value = readString(rest, why);
        if (!value)
            return malformed(lineError(number, why));
        if (!entry.open) {
            entry.open = true;
            entry.line = number;
        }
        *field = std::move(*value);
        entry.last = &**field;
    }
    // The last line may hold text, with no blank line after it to close its entry.
    if (!finish())
        return malformed(why);
    Catalogue catalogue;
    catalogue.set(std::move(entries));
    return catalogue;
}

namespace {

// The inverse of readString: the five characters escaped here are the five escapes it reads. Other
// bytes pass unchanged, and no byte of a multibyte UTF-8 character equals one of the five.
std::string quoted(std::string_view utf8)
{
    std::string out = "\"";
    for (char c : utf8) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// A keyword and its string; a string with line breaks is split after each,
// one line of the file for each line of the text, as PO tools write it.
void putString(std::ostringstream& out, std::string_view keyword, std::string_view utf8)
{
    const std::size_t lf = utf8.find('\n');
    // A line feed only at the very end does not split the text. "a\nb" is written as an empty
    // string, then "a\n", then "b"; "a\n" stays on the keyword's line.
    if (lf == std::string_view::npos || lf + 1 == utf8.size()) {
        out << keyword << ' ' << quoted(utf8) << '\n';
        return;
    }
    out << keyword << " \"\"\n";
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t next = utf8.find('\n', at);
        next = next == std::string_view::npos ? utf8.size() : next + 1;
        out << quoted(utf8.substr(at, next - at)) << '\n';
        at = next;
    }
}

}

std::string writePo(const Catalogue& catalogue, std::string_view language)
{
    std::ostringstream out;
    // `language` goes in as given, not through quoted(), so it must hold no quote, backslash or
    // line break.
    out << "msgid \"\"\n"
        << "msgstr \"\"\n"
        << "\"Language: " << language << "\\n\"\n"
        << "\"MIME-Version: 1.0\\n\"\n"
        << "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        << "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    for (const Catalogue::Entry& e : catalogue.entries()) {
        out << '\n';
        for (const std::string& comment : e.comments) {
            // While the translation is empty the mark is kept. Left beside a filled one, it would
            // make parsePo read that translation as empty next time.
            if (comment.starts_with("#,") && comment.find("fuzzy") != std::string::npos && !e.translation.empty())
                continue; // a translation given since is no longer a guess
            out << comment << '\n';
        }
        if (!e.context.empty())
            putString(out, "msgctxt", rt::toUtf8(e.context));
        putString(out, "msgid", rt::toUtf8(e.text));
        putString(out, "msgstr", rt::toUtf8(e.translation));
    }
    return out.str();
}

rt::Result<Catalogue> readPoFile(const std::string& path)
{
    std::string text;
    if (auto fault = filetext::readFile(path, filetext::kCatalogueLimit, text))
        return rt::Error { PoError::Unreadable,
            "No se puede leer el catálogo " + path + ": " + filetext::describe(*fault) + "." };
    rt::Result<Catalogue> read = parsePo(text);
    // The inner message already carries the line number; this adds the path.
    if (!read)
        return rt::Error { PoError::Malformed,
            "El catálogo " + path + " no se puede leer (" + read.error().message + ")." };
    return read;
}

namespace {

// Takes no lock itself: the caller must hold the WriteLock for `path` until this returns.
rt::Result<void> writeLocked(const std::string& path, const Catalogue& catalogue, std::string_view language)
{
    if (!filetext::writeFileAtomically(path, writePo(catalogue, language)))
        return rt::Error { PoError::Unwritable,
            "No se puede escribir el catálogo " + path + ": " + std::strerror(errno) + "." };
    return {};
}

rt::Error unlockable(const filetext::WriteLock& lock)
{
    return { PoError::Unwritable, "No se guarda el catálogo: " + lock.problem() + "." };
}

}

rt::Result<void> writePoFile(const std::string& path, const Catalogue& catalogue, std::string_view language)
{
    // Held until the function returns, so it covers the whole write.
    filetext::WriteLock lock(path);
    if (!lock.held())
        return unlockable(lock);
    return writeLocked(path, catalogue, language);
}

rt::Result<void> updatePoFile(
    const std::string& path, std::string_view language, const std::function<rt::Result<void>(Catalogue&)>& change)
{
    filetext::WriteLock lock(path);
    if (!lock.held())
        return unlockable(lock);
    // Read only after the lock is held; a copy read earlier could miss an entry another process
    // saved meanwhile, and writing it back would drop that entry.
    rt::Result<Catalogue> read = readPoFile(path);
    if (!read)
        return read.error();
    // `change` works directly on the catalogue just read, so what it did before failing is
    // discarded with that copy.
    if (rt::Result<void> changed = change(*read); !changed)
        return changed;
    return writeLocked(path, *read, language);
}
