#pragma once

// The fixed menu of the documentation system: the root, four groups and the
// thirteen procedures of sibling modules, in the order the tree shows them.
//
// Texts are Windows-1252. Procedure names are written here as the modules
// spell them and upper-cased when they go into QPRC. A group's name starts
// with '?' and names no procedure. Only `Kind::Procedure` rows pass through
// the rights filter; the others always appear.
//
// This table is the source of the procedures' names: the names they are
// exported and started under (kExportNames) are made of it when it is
// compiled, and the launch table, the tests and the benchmarks read them
// here. Adding a procedure is a row here, its procedure in its module
// (siblings/SiblingProcedures.h), and its tests.

#include "runtime/Cp1252.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qurvo {

struct MenuTableRow {
    enum class Kind : uint8_t { Always, Procedure };

    std::string_view texto; // Windows-1252
    int32_t level;
    std::string_view procedure; // as written; stored upper-cased
    Kind kind;
};

namespace detail_menu {
using namespace rt::literals;
using K = MenuTableRow::Kind;

inline constexpr auto kMenuTable = std::to_array<MenuTableRow>({
    { "Sistema de Documentación"_cp, -1, "SisDocum", K::Always },
    { "Procesos"_cp, 2, "?Procesos", K::Always },
    { "Documentación"_cp, 3, "Beni:BrwDCM", K::Procedure },
    { "Asistente para Ayudas"_cp, 3, "Yod:BrwTHY", K::Procedure },
    { "Consultas"_cp, 2, "?Consultas", K::Always },
    { "Propuestas"_cp, 3, "Kesuf:SlcPPT", K::Procedure },
    { "Aplicaciones"_cp, 3, "Lonaw:SlcAPL", K::Procedure },
    { "Modificaciones"_cp, 3, "Lonaw:SlcMDF", K::Procedure },
    { "Actualizaciones"_cp, 3, "Lonaw:SlcMTZ", K::Procedure },
    { "Empleados"_cp, 3, "Zep:SlcEMP", K::Procedure },
    { "Registro"_cp, 2, "?Registro", K::Always },
    { "Aplicaciones"_cp, 3, "Lonaw:BrwAPL", K::Procedure },
    { "Clientes"_cp, 3, "Wifta:BrwPRO", K::Procedure },
    { "Funcionarios"_cp, 3, "Nopsy:BrwFUN", K::Procedure },
    { "Propuestas"_cp, 3, "Kesuf:brwPPT", K::Procedure },
    { "Administración"_cp, 2, "?Administracion", K::Always },
    { "Instalación de Archivos"_cp, 3, "Hevut:BrwARH", K::Procedure },
    { "Variables Generales de Usuario"_cp, 3, "Hevut:BrwVSV", K::Procedure },
});
}

inline constexpr const auto& MenuTable = detail_menu::kMenuTable;

namespace detail_menu {

constexpr bool sameUpperCased(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (rt::upperCp1252(static_cast<unsigned char>(a[i])) != rt::upperCp1252(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}

// A name of the table as QPRC stores it, upper-cased ("Beni:BrwDCM" is
// "BENI:BRWDCM"): for a procedure row, the name the procedure is exported
// and started under.
struct StoredName {
    std::array<char, 32> text {}; // ends with a NUL
    std::size_t size = 0;
    constexpr std::string_view view() const { return { text.data(), size }; }
    constexpr const char* c_str() const { return text.data(); }
};

namespace detail_menu {

// Declared only: a name too long for a StoredName stops the compile here.
void aNameOfTheMenuIsLongerThanAStoredNameHolds();

consteval StoredName stored(std::string_view name)
{
    StoredName out;
    if (name.size() >= out.text.size()) // it would not fit with its NUL
        aNameOfTheMenuIsLongerThanAStoredNameHolds();
    for (std::size_t i = 0; i < name.size(); ++i)
        out.text[i] = static_cast<char>(rt::upperCp1252(static_cast<unsigned char>(name[i])));
    out.size = name.size();
    return out;
}

constexpr std::size_t procedureRows()
{
    std::size_t count = 0;
    for (const auto& row : kMenuTable)
        count += row.kind == MenuTableRow::Kind::Procedure ? 1 : 0;
    return count;
}

}

// Every row's procedure name as QPRC stores it, in the table's order.
inline constexpr auto kStoredNames = []() consteval
{
    std::array<StoredName, MenuTable.size()> out {};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = detail_menu::stored(MenuTable[i].procedure);
    return out;
}
();

// The export names of the menu's procedures, in the table's order.
inline constexpr auto kExportNames = []() consteval
{
    std::array<StoredName, detail_menu::procedureRows()> out {};
    std::size_t next = 0;
    for (std::size_t i = 0; i < MenuTable.size(); ++i) {
        if (MenuTable[i].kind == MenuTableRow::Kind::Procedure)
            out[next++] = kStoredNames[i];
    }
    return out;
}
();

// The procedure row whose procedure is stored and exported as `name`
// ("BENI:BRWDCM"); null when the menu has none.
constexpr const MenuTableRow* procedureRow(std::string_view name)
{
    for (std::size_t i = 0; i < MenuTable.size(); ++i) {
        if (MenuTable[i].kind == MenuTableRow::Kind::Procedure && kStoredNames[i].view() == name)
            return &MenuTable[i];
    }
    return nullptr;
}

// Whether `names` are the menu's procedures, each once, in any order and
// compared upper-cased: all of them, or with a `group` ("?Consultas") those
// of that group. Other tables that name the menu's procedures (the launch
// table, the demo rights) are checked with it at compile time.
constexpr bool namesTheMenuProcedures(std::span<const std::string_view> names, std::string_view group = {})
{
    std::size_t wanted = 0;
    std::string_view current;
    for (const auto& row : MenuTable) {
        if (row.kind == MenuTableRow::Kind::Always) {
            current = row.procedure;
            continue;
        }
        if (!group.empty() && current != group)
            continue;
        ++wanted;
        std::size_t found = 0;
        for (auto name : names)
            found += detail_menu::sameUpperCased(name, row.procedure) ? 1 : 0;
        if (found != 1)
            return false;
    }
    return names.size() == wanted;
}

}
