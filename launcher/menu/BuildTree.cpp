#include "menu/BuildTree.h"

#include "menu/MenuTable.h"

#include "dolki/Dolki.h"
#include "dolki/RightsBatch.h"
#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/TextOps.h"

#include <optional>

namespace qurvo {

void BuildTree(MenuState& state)
{
    auto& QPRC = state.QPRC;
    {
        // With the filter on, the thirteen questions are answered from one
        // reading of the user's rights, made now: on a shared server one
        // round trip instead of thirteen, the answers the same.
        std::optional<dolki::RightsBatch> rights;
        if (state.secProc == "1")
            rights.emplace(WAM::Usuario.get(), WAM::Aplicacion.get());
        FillMenuTable(state);
    }
    const long n = rt::RECORDS(QPRC);
    for (long i = 1; i <= n; ++i) {
        rt::GET(QPRC, i);
        // The ordinal is the row's place after filtering, not in the table.
        QPRC.ORDEN = rt::FORMAT(i, "N03");
        if (QPRC.LEVEL == 0)
            QPRC.LEVEL = 2;
        ColorRow(QPRC);
        rt::PUT(QPRC);
    }
}

void FillMenuTable(MenuState& state)
{
    auto& QPRC = state.QPRC;
    // Written once: every row takes the system code from the buffer.
    QPRC.MODULO = "SisDocum";
    for (const auto& entry : MenuTable) {
        QPRC.TEXTO = entry.texto;
        QPRC.LEVEL = entry.level;
        // UPPER, in the field itself: eighteen names, no text made for each.
        QPRC.PROCEDIMIENTO = entry.procedure;
        for (std::size_t i = 0; i < entry.procedure.size() && i < QPRC.PROCEDIMIENTO.capacity; ++i)
            QPRC.PROCEDIMIENTO[i] = static_cast<char>(rt::upperCp1252(static_cast<unsigned char>(entry.procedure[i])));
        QPRC.PROCESO = "Qurvo";
        if (entry.kind == MenuTableRow::Kind::Procedure)
            AddMenuRow(state);
        else
            rt::ADD(QPRC);
    }
}

void AddMenuRow(MenuState& state)
{
    auto& QPRC = state.QPRC;
    if (state.secProc == "1") {
        // DOLKI receives the fixed-length fields whole, padding included.
        const std::string user = WAM::Usuario.get();
        const std::string app = WAM::Aplicacion.get();
        if (O_VERIFI(user, app, QPRC.PROCEDIMIENTO.view()) == 0)
            return;
    }
    rt::ADD(QPRC);
}

void ColorRow(QPRCRecord& record)
{
    struct Line {
        int32_t level;
        int32_t normalFg;
        int32_t selectedFg;
    };
    static constexpr Line kLines[] = {
        { 1, MenuColor::Red, MenuColor::Red },
        { 2, MenuColor::Magenta, MenuColor::Magenta },
        { 3, MenuColor::DarkRed, MenuColor::DarkRed },
    };
    record.NORMALBG = MenuColor::Default;
    record.SELECTEDBG = MenuColor::Yellow;
    // Keyed by the signed level: the collapsed root (-1) takes the last line.
    record.NORMALFG = MenuColor::Default;
    record.SELECTEDFG = MenuColor::Black;
    for (const auto& line : kLines) {
        if (line.level == record.LEVEL) {
            record.NORMALFG = line.normalFg;
            record.SELECTEDFG = line.selectedFg;
        }
    }
}

}
