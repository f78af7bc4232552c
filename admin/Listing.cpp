#include "Listing.h"

#include <algorithm>
#include <cstdio>

namespace admin {

namespace {

// The characters a terminal gives a column each: UTF-8 continuation bytes
// take none.
std::size_t textWidth(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string printable(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return out;
}

std::string padded(const std::string& text, std::size_t to)
{
    return text + std::string(to > textWidth(text) ? to - textWidth(text) : 0, ' ');
}

std::string tableLines(const std::vector<std::vector<std::string>>& lines)
{
    std::vector<std::size_t> widths;
    for (const auto& line : lines) {
        widths.resize(std::max(widths.size(), line.size()), 0);
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], textWidth(line[i]));
    }
    std::string out;
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i)
            text += i + 1 < line.size() ? padded(line[i], widths[i]) + "  " : line[i];
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text + "\n";
    }
    return out;
}

std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string csvRow(const std::vector<std::string>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? "," : "") + csvField(fields[i]);
    return out + "\r\n";
}

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonValue(const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Kind::Number: return cell.text;
    case Cell::Kind::Flag: return cell.flag ? "true" : "false";
    case Cell::Kind::Text: break;
    }
    return jsonString(cell.text);
}

std::string jsonObject(const Listing& listing, const std::vector<Cell>& row)
{
    std::string out = "{";
    for (std::size_t i = 0; i < listing.columns.size(); ++i)
        out += (i ? ", " : "") + jsonString(listing.columns[i].key) + ": " + jsonValue(row[i]);
    return out + "}";
}

std::vector<std::string> headers(const Listing& listing)
{
    std::vector<std::string> out;
    for (const auto& column : listing.columns)
        out.emplace_back(column.header);
    return out;
}

std::vector<std::string> texts(const std::vector<Cell>& row, bool forTable)
{
    std::vector<std::string> out;
    for (const auto& cell : row)
        out.push_back(forTable ? printable(cell.text) : cell.text);
    return out;
}

}

std::size_t textWidth(std::string_view text)
{
    // UTF-8 continuation bytes take no column.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::optional<Format> formatNamed(std::string_view word)
{
    if (word == "table")
        return Format::Table;
    if (word == "csv")
        return Format::Csv;
    if (word == "json")
        return Format::Json;
    return std::nullopt;
}

std::string render(const Listing& listing, Format format)
{
    switch (format) {
    case Format::Table: {
        std::vector<std::vector<std::string>> lines { headers(listing) };
        for (const auto& row : listing.rows)
            lines.push_back(texts(row, true));
        return tableLines(lines);
    }
    case Format::Csv: {
        std::string out = csvRow(headers(listing));
        for (const auto& row : listing.rows)
            out += csvRow(texts(row, false));
        return out;
    }
    case Format::Json: break;
    }
    if (listing.rows.empty())
        return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < listing.rows.size(); ++i)
        out += "  " + jsonObject(listing, listing.rows[i]) + (i + 1 < listing.rows.size() ? ",\n" : "\n");
    return out + "]\n";
}

std::string renderRecord(const Listing& listing, Format format)
{
    if (listing.rows.empty())
        return {};
    const auto& row = listing.rows.front();
    switch (format) {
    case Format::Table: {
        std::vector<std::vector<std::string>> lines;
        for (std::size_t i = 0; i < listing.columns.size(); ++i)
            lines.push_back({ std::string(listing.columns[i].header) + ":", printable(row[i].text) });
        return tableLines(lines);
    }
    case Format::Csv: return csvRow(headers(listing)) + csvRow(texts(row, false));
    case Format::Json: break;
    }
    return jsonObject(listing, row) + "\n";
}

}
