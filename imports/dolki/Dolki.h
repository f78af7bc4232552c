#pragma once

// DOLKI, the security module: who may run what, and the per-control answers.
//
// Answers come from tables in the application's database (raxo::databasePath()):
// users with their group and four action rights, procedure rights, the
// procedure-security flag per application and procedure, and the control
// answers per group. An unknown user or procedure is refused. Texts are
// Windows-1252 and go by value; fixed-length arguments arrive blank-padded
// and are compared without their trailing blanks; a name that still holds
// a control character is refused.
//
// A question the tables cannot answer (the database or a table cannot be
// read) gets the answer that gives the user the least: O_VERIFI 0, LEERSPR
// "1" (every procedure is then checked), LEERSCC "1 " (the control hidden);
// the failure goes to the error handler given to RAXO:INIT, or to the trace
// when there is none. A row that is not there is no failure: "not
// configured" (LEERSPR " ", LEERSCC "  ").

#include "runtime/Export.h"
#include "runtime/FixedString.h"
#include "runtime/Queue.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

struct WAMQUEUECTLRecord {
    rt::FixedString<41> NOMBRECONTROL;
    static constexpr auto fields = std::make_tuple(&WAMQUEUECTLRecord::NOMBRECONTROL);
};

struct WAMQUEUECMPRecord {
    rt::FixedString<41> NOMBRECAMPO;
    rt::FixedString<41> ARCHIVO;
    static constexpr auto fields = std::make_tuple(&WAMQUEUECMPRecord::NOMBRECAMPO, &WAMQUEUECMPRecord::ARCHIVO);
};

using WAMQUEUECTLQueue = rt::Queue<WAMQUEUECTLRecord>;
using WAMQUEUECMPQueue = rt::Queue<WAMQUEUECMPRecord>;

class ErrorClass;
class INIClass;

// Non-zero when `user` may run `procedure` of application `app`.
RT_PROCEDURE(
    uint8_t, O_VERIFI, "DOLKI:O_VERIFI", (std::string_view user, std::string_view app, std::string_view procedure));
// The procedure-security flag of `procedure`: "1" when its rights are checked.
RT_PROCEDURE(std::string, LEERSPR, "DOLKI:LEERSPR", (std::string_view app, std::string_view procedure));
// The two-character answer (SCCNOEJEC, SCCVER) for a control of a procedure's window and a group.
RT_PROCEDURE(std::string, LEERSCC, "DOLKI:LEERSCC",
    (std::string_view app, std::string_view procedure, std::string_view control, std::string_view group,
        uint8_t option));
// Shows the translatable texts of a window.
RT_PROCEDURE(void, O_TRAERTF, "DOLKI:O_TRAERTF",
    (std::string_view key, std::string_view app, std::string_view module, std::string_view procedure));
// The security definition of a window's controls and fields.
RT_PROCEDURE(void, WAM045, "DOLKI:WAM045", (WAMQUEUECTLQueue & controls, WAMQUEUECMPQueue& fields));

// LEERSCC without its optional fifth argument.
inline std::string LEERSCC(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group)
{
    return LEERSCC(app, procedure, control, group, 0);
}
