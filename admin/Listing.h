#pragma once

// What the tool prints of a list (users, groups, rights, settings, the
// trail, the history), in the form --format names:
//
// - table: aligned columns under a header of their names, two blanks
//   apart, nothing after the last column; a control character shows as '?';
// - csv: a header row of the same names, then a row per entry, as RFC 4180
//   says (a field holding a comma, a quote or a line break is quoted, its
//   quotes doubled; every row ends in CR LF);
// - json: an array of objects, one per entry, whose keys are the columns'
//   keys in the columns' order; a number is a number, a yes or no a boolean.
//
// One record (user show) is the same, but a table gives each column on a
// line of its own, "Name: value", and JSON the object alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admin {

enum class Format {
    Table,
    Csv,
    Json,
};
// "table", "csv" or "json"; nullopt for another word.
std::optional<Format> formatNamed(std::string_view word);

struct Cell {
    enum class Kind {
        Text,
        Number,
        Flag,
    };
    Kind kind = Kind::Text;
    std::string text; // a text, or a number's digits
    bool flag = false;

    static Cell of(std::string text) { return { Kind::Text, std::move(text), false }; }
    static Cell number(int64_t value) { return { Kind::Number, std::to_string(value), false }; }
    static Cell yesNo(bool value) { return { Kind::Flag, value ? "sí" : "no", value }; }
};

struct Column {
    std::string_view key;    // the JSON key: small letters, no accents
    std::string_view header; // what the table and the CSV header say
};

struct Listing {
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows; // each as long as `columns`
};

std::string render(const Listing& listing, Format format);

// The columns a UTF-8 text takes on a terminal: one per character.
std::size_t textWidth(std::string_view text);
// The first row alone, as one record.
std::string renderRecord(const Listing& listing, Format format);

}
