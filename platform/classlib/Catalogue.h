#pragma once

// A catalogue of translations: the system's own texts and what each reads
// in one other language.
//
// An entry translates one text everywhere, or, with a context (the window's
// resource and structure, windowContext()), in one window only, where it
// wins over the entry for everywhere. A text with %1 to %9 in it is a
// template: it translates every text that reads the same with something in
// each numbered place, and each something comes back, as it was, where the
// translation has the same number ("Módulo %1" -> "Module %1"); there %%
// is a percent sign. Of two templates that fit, the one with more text of its
// own wins. An empty translation translates nothing. Texts are
// Windows-1252 and matched exactly, trailing blanks ignored.
//
// A catalogue is a value; the translator shares one that no longer
// changes among the windows it translates.

#include "ClassLib.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CL_API Catalogue {
public:
    struct Entry {
        std::string context;               // empty: everywhere
        std::string text;                  // the system's own
        std::string translation;           // empty: untranslated
        std::vector<std::string> comments; // the file's comment lines, kept as they were
    };

    // Adds `entry` or, for a text and context it already has, replaces its
    // translation (and its comments, when `entry` brings any).
    void set(Entry entry);
    void set(std::string_view context, std::string_view text, std::string_view translation);
    // Each of `entries` as set() takes it, in order.
    void set(std::vector<Entry> entries);
    void erase(std::string_view context, std::string_view text);
    // The entries of `other` over this one's; one of them left untranslated
    // there takes no translation away here.
    void merge(const Catalogue& other);

    // The translation of `text` in `context`: the window's own entry, else
    // the one for everywhere, else a template; `text` itself when none.
    std::string translate(std::string_view context, std::string_view text) const;
    // The entry that would translate `text` exactly (no template), if any.
    std::optional<std::string> find(std::string_view context, std::string_view text) const;

    const std::vector<Entry>& entries() const { return m_entries; }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    // The context of a window's own entries.
    static std::string windowContext(std::string_view resource, std::string_view structure);
    static bool isTemplate(std::string_view text);

private:
    using Key = std::pair<std::string, std::string>; // context, text
    // A translated template read into its own pieces of text and the
    // numbered places between them (pieces.size() == places.size() + 1).
    struct Template {
        std::size_t entry = 0;
        std::vector<std::string> pieces;
        std::vector<int> places;
    };
    std::vector<Entry> m_entries;           // in file order
    std::map<Key, std::size_t> m_positions; // every entry's position
    std::vector<Template> m_templates;      // most own text first
    // set() but for the templates, which readTemplates() then reads again
    // (true when `entry` is one).
    bool put(Entry entry);
    void readTemplates();
};
