// qurvo-admin's lists in their three forms, read back as a script would:
// the CSV by RFC 4180 and the JSON by Qt's parser give the same entries,
// field by field, under the same columns, and the table lines them up under
// its header. The texts hold what CSV and JSON must quote: commas, quotes,
// accents.

#include "AdminFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

// A type of its own gives these tests their own suite name, which the instantiation at the end
// needs to run them on the stores.
class AdminLists : public AdminTest { };

using Rows = std::vector<std::vector<std::string>>;

// RFC 4180: every record ends in CR LF; a quoted field may hold commas,
// line breaks and quotes (doubled). Nullopt for anything else.
std::optional<Rows> parseCsv(const std::string& text)
{
    Rows rows;
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    // Each pass reads one field and then what follows it: a comma keeps the record open, CR LF
    // closes it.
    while (i < text.size()) {
        // A quote opens a quoted field only as the field's first character; the branch for plain
        // fields refuses one found later.
        if (text[i] == '"') {
            for (++i;; ++i) {
                // The text ended inside the quotes, so the field was never closed.
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == '"') {
                    // A doubled quote stands for one and does not close the field: "a""b" in
                    // quotes reads as a"b. Both characters are consumed, one here and one by the
                    // loop's own step.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"')
                    return std::nullopt;
                field += text[i++];
            }
        }
        record.push_back(std::move(field));
        // A moved-from string has no promised content, so it is cleared before the next field is
        // gathered.
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        // This refuses a lone LF, characters after a closing quote, and a text that stops without
        // its line end. At the end of the text i equals its size, which compare accepts, and the
        // empty remainder does not match.
        if (text.compare(i, 2, "\r\n") != 0)
            return std::nullopt;
        i += 2;
        rows.push_back(std::move(record));
        record.clear();
    }
    return rows;
}

// A JSON value as the CSV and the table write it.
std::string textOf(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? "sí" : "no";
    // JSON has a single number type; going through an integer avoids the decimals that to_string
    // would add to a double.
    if (value.isDouble())
        return std::to_string(value.toInteger());
    // A null value gives an empty string here, so it matches an empty CSV field.
    return value.toString().toStdString();
}

// The characters of a UTF-8 line, one string each.
std::vector<std::string> charactersOf(const std::string& line)
{
    std::vector<std::string> out;
    for (unsigned char c : line) {
        // Bytes of the form 10xxxxxx continue a character, so they join the one before: "é", the
        // bytes C3 A9, becomes one string. Table columns can then be counted in characters and not
        // in bytes. The check for empty protects back() when a line starts with such a byte.
        if ((c & 0xC0) == 0x80 && !out.empty())
            out.back() += static_cast<char>(c);
        else
            out.emplace_back(1, static_cast<char>(c));
    }
    return out;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Only text that ends in a newline counts as a line. If the last newline is missing, that line
    // is dropped and the test's comparison of line counts fails.
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// The key names the field in the JSON; the header is its title in both the CSV and the table.
struct Column {
    const char* key;
    const char* header;
};

struct List {
    // The words of the command without --format; joined by blanks they also name the list in the
    // map of results.
    std::vector<std::string> verb;
    std::vector<Column> columns;
};

TEST_P(AdminLists, CsvJsonAndTableGiveTheSameEntriesUnderTheSameColumns)
{
    // The database must be initialised before the tool can change anything in it.
    initialised();
    const std::string fullName = "Pérez, Ana \"la del 3º\"";
    const std::string description = "Consultas, todas";
    // The order matters: the group comes before its users, and luis before the right taken from
    // him and his lock. Granting to CON and then revoking from @luis leaves two entries that
    // disagree, which the checks on "vigente" rely on.
    for (const std::vector<std::string>& change : std::vector<std::vector<std::string>> {
             { "setting", "set", "rechazo_espera_ms", "0" },
             { "group", "add", "CON", "--description", description },
             { "user", "add", "ana", "--group", "CON", "--full-name", fullName },
             { "user", "add", "luis", "--group", "CON" },
             { "right", "grant", "CON", "WIFTA:BRWPRO" },
             { "right", "revoke", "@luis", "WIFTA:BRWPRO" },
             { "user", "lock", "luis" },
         }) {
        const AdminRun run = admin(change);
        ASSERT_EQ(run.status, 0) << change.front() << ": " << run.dump();
    }
    // A wrong password on purpose, so that the list of logins has a refused attempt to show.
    ASSERT_EQ(loginOutcome("ana", "no-es-su-clave"), dolki::LoginAttempt::Outcome::Refused);

    const std::vector<Column> accounts = { { "usuario", "Usuario" }, { "nombre_completo", "Nombre completo" },
        { "grupo", "Grupo" }, { "estado", "Estado" }, { "bloqueado_hasta", "Bloqueado hasta" },
        { "debe_cambiar", "Debe cambiar" }, { "ultimo_acceso", "Último acceso" } };
    const std::vector<Column> rights = { { "tipo", "Tipo" }, { "titular", "Titular" }, { "aplicacion", "Aplicación" },
        { "procedimiento", "Procedimiento" }, { "permitido", "Permitido" } };
    // Asked for one user, the list has one column more, which tells the entry that decides for
    // that user.
    std::vector<Column> rightsOfAUser = rights;
    rightsOfAUser.push_back({ "vigente", "Vigente" });
    const List lists[] = {
        { { "user", "list" }, accounts },
        { { "group", "list" }, { { "grupo", "Grupo" }, { "descripcion", "Descripción" }, { "miembros", "Miembros" } } },
        { { "right", "list" }, rights },
        { { "right", "list", "--user", "luis" }, rightsOfAUser },
        { { "setting", "list" }, { { "ajuste", "Ajuste" }, { "valor", "Valor" } } },
        { { "audit", "--user", "luis" },
            { { "id", "Nº" }, { "fecha", "Fecha" }, { "quien", "Quién" }, { "puesto", "Puesto" },
                { "accion", "Acción" }, { "aplicacion", "Aplicación" }, { "procedimiento", "Procedimiento" },
                { "control", "Control" }, { "grupo", "Grupo" }, { "usuario", "Usuario" }, { "antes", "Antes" },
                { "despues", "Después" } } },
        { { "logins" },
            { { "id", "Nº" }, { "fecha", "Fecha" }, { "nombre", "Nombre" }, { "puesto", "Puesto" },
                { "resultado", "Resultado" } } },
    };
    // The parsed entries are kept under names such as "user list", so that the checks after the
    // loop need not run the tool again.
    std::map<std::string, QJsonArray> json;
    for (const auto& list : lists) {
        std::string name;
        for (const auto& word : list.verb)
            name += (name.empty() ? "" : " ") + word;
        SCOPED_TRACE(name);
        auto with = [&](const char* format) {
            std::vector<std::string> arguments = list.verb;
            arguments.insert(arguments.end(), { "--format", format });
            return admin(arguments);
        };
        // The table is what the tool prints when no format is given.
        const AdminRun asJson = with("json"), asCsv = with("csv"), asTable = admin(list.verb);
        ASSERT_EQ(asJson.status + asCsv.status + asTable.status, 0) << asJson.dump() << asCsv.dump() << asTable.dump();

        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(asJson.out), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << asJson.out;
        ASSERT_TRUE(document.isArray()) << asJson.out;
        const QJsonArray entries = document.array();
        json[name] = entries;
        const auto csv = parseCsv(asCsv.out);
        ASSERT_TRUE(csv) << "not RFC 4180:\n" << asCsv.out;
        // The extra record is the header; the table is held to the same count below.
        ASSERT_EQ(csv->size(), entries.size() + 1u);
        const std::vector<std::string> lines = linesOf(asTable.out);
        ASSERT_EQ(lines.size(), entries.size() + 1u) << asTable.out;

        std::vector<std::string> headers;
        for (const auto& column : list.columns)
            headers.push_back(column.header);
        EXPECT_EQ(csv->front(), headers);
        // The table's columns start where their headers do, two blanks
        // after the widest entry of the column before.
        const auto header = charactersOf(lines.front());
        std::vector<std::size_t> starts;
        for (const auto& column : list.columns) {
            const auto name8 = charactersOf(column.header);
            // Each search begins after the start of the header found before it, so the headers
            // must come in the expected order. In "Nº  Fecha  Nombre" the starts are 0, 4 and 11,
            // counted in characters. A header that is not found adds no start, and the check on
            // the count after the loop fails.
            for (std::size_t at = starts.empty() ? 0 : starts.back() + 1; at + name8.size() <= header.size(); ++at) {
                if (std::equal(name8.begin(), name8.end(), header.begin() + static_cast<long>(at))) {
                    starts.push_back(at);
                    break;
                }
            }
        }
        ASSERT_EQ(starts.size(), list.columns.size()) << lines.front();

        for (qsizetype i = 0; i < entries.size(); ++i) {
            ASSERT_TRUE(entries[i].isObject());
            const QJsonObject entry = entries[i].toObject();
            // The same number of keys, together with the check below that each expected key is
            // present, rules out extra ones.
            EXPECT_EQ(static_cast<std::size_t>(entry.size()), list.columns.size()) << "the keys of entry " << i;
            // Entry i is record i + 1, since record 0 is the header; the table's lines are shifted
            // likewise.
            const auto& row = (*csv)[static_cast<std::size_t>(i) + 1];
            ASSERT_EQ(row.size(), list.columns.size());
            const auto line = charactersOf(lines[static_cast<std::size_t>(i) + 1]);
            for (std::size_t c = 0; c < list.columns.size(); ++c) {
                ASSERT_TRUE(entry.contains(list.columns[c].key)) << list.columns[c].key;
                const std::string value = textOf(entry[list.columns[c].key]);
                EXPECT_EQ(row[c], value) << list.columns[c].key;
                const auto cell = charactersOf(value);
                // An empty cell has no characters to look for, and the line may end before its
                // column starts.
                if (cell.empty())
                    continue;
                // This has to stop the test before the comparison, which would otherwise read past
                // the end of the line.
                ASSERT_LE(starts[c] + cell.size(), line.size()) << lines[static_cast<std::size_t>(i) + 1];
                EXPECT_TRUE(std::equal(cell.begin(), cell.end(), line.begin() + static_cast<long>(starts[c])))
                    << list.columns[c].key << " under its header in: " << lines[static_cast<std::size_t>(i) + 1];
                // A blank just before the cell shows that the column on its left did not run into
                // it. The first column has nothing before it.
                if (starts[c] > 0) {
                    EXPECT_EQ(line[starts[c] - 1], " ");
                }
            }
        }
    }

    // What the entries say, through the JSON alone.
    auto find = [&](const std::string& list, const char* key, const char* value) {
        // The first entry whose key holds the value is returned. If there is none, the object is
        // empty, and the expectations on its fields fail because they look for definite values.
        for (const auto& entry : json[list]) {
            if (entry.toObject()[key].toString() == QString::fromUtf8(value))
                return entry.toObject();
        }
        return QJsonObject();
    };
    const QJsonObject ana = find("user list", "usuario", "ana");
    EXPECT_EQ(ana["nombre_completo"].toString().toStdString(), fullName);
    EXPECT_EQ(ana["grupo"].toString(), "CON");
    EXPECT_EQ(ana["debe_cambiar"], QJsonValue(true));
    EXPECT_EQ(find("user list", "usuario", "luis")["estado"].toString(), "bloqueado");
    const QJsonObject con = find("group list", "grupo", "CON");
    EXPECT_EQ(con["descripcion"].toString().toStdString(), description);
    // Both ana and luis were added to CON.
    EXPECT_EQ(con["miembros"], QJsonValue(2));
    // "vigente" marks the entry that decides, not a permission: luis's own refusal is in force,
    // while the group's grant is listed as permitted but not in force for him.
    const QJsonObject own = find("right list --user luis", "tipo", "usuario");
    EXPECT_EQ(own["permitido"], QJsonValue(false));
    EXPECT_EQ(own["vigente"], QJsonValue(true));
    const QJsonObject group = find("right list --user luis", "tipo", "grupo");
    EXPECT_EQ(group["permitido"], QJsonValue(true));
    EXPECT_EQ(group["vigente"], QJsonValue(false));
    EXPECT_EQ(find("setting list", "ajuste", "rechazo_espera_ms")["valor"].toString(), "0");
    // The audit keeps the state from before the lock, although the user list now says "bloqueado".
    EXPECT_EQ(find("audit --user luis", "accion", "usuario.bloquear")["antes"].toString(), "activo");
    const QJsonObject attempt = find("logins", "nombre", "ana");
    EXPECT_EQ(attempt["resultado"].toString(), "rechazado");

    // One user shown: the same entry, alone.
    const AdminRun shown = admin({ "user", "show", "ana", "--format", "json" });
    ASSERT_EQ(shown.status, 0) << shown.dump();
    // One user comes as a bare object and not an array of one; comparing whole objects covers
    // every field at once.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(shown.out)).object(), ana);
    const AdminRun shownAsCsv = admin({ "user", "show", "ana", "--format", "csv" });
    const auto csv = parseCsv(shownAsCsv.out);
    ASSERT_TRUE(csv) << shownAsCsv.out;
    ASSERT_EQ(csv->size(), 2u);
    // Row 1 follows the header, and column 1 is the full name, whose comma and quotes must survive
    // the quoting.
    EXPECT_EQ((*csv)[1][1], fullName);
    const AdminRun shownAsTable = admin({ "user", "show", "ana" });
    // For one user the table turns into lines of label and value. The newlines in the pattern make
    // sure that the name fills its line to the end, with nothing added.
    EXPECT_NE(shownAsTable.out.find("\nNombre completo:  " + fullName + "\n"), std::string::npos) << shownAsTable.out;
}

TEST_P(AdminLists, AnEmptyListIsItsHeaderOrAnEmptyArray)
{
    initialised();
    const AdminRun table = admin({ "logins" });
    // No login has been tried on this new database. With no entries to widen them, the columns are
    // as wide as their headers, with two blanks between.
    EXPECT_EQ(table.out, "Nº  Fecha  Nombre  Puesto  Resultado\n");
    EXPECT_EQ(admin({ "logins", "--format", "csv" }).out, "Nº,Fecha,Nombre,Puesto,Resultado\r\n");
    EXPECT_EQ(admin({ "logins", "--format", "json" }).out, "[]\n");
}

// Each test above runs once for each store in the list, on a database of its own.
INSTANTIATE_TEST_SUITE_P(Stores, AdminLists, testsupport::kBothStores, testsupport::storeName);

}
