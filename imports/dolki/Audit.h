#pragma once

// The audit trail and the login history, as the administration reads them.
//
// The trail holds one record per change of the security tables (a control
// answer saved or removed, a right given or taken, a user created, locked,
// unlocked, reset, removed or moved, a group created, a password changed,
// a setting changed) and per translation saved: when (UTC), who, at which
// desk (its host name), the action, what it acted on and the value before
// and after. Never a password or its hash. A record is written in the
// transaction of its change; nothing of the program changes or removes one,
// and on a server the server refuses it to the desks.
//
// The history holds one record per login attempt: when, the name as typed
// (printable, at most 64 characters), the desk and the outcome ("aceptado",
// "rechazado", "bloqueado", "debe-cambiar"). Records older than the setting
// accesos_dias are pruned by the logins themselves, a few at a time.
//
// Both are read by administrators only (Accounts.h's Actor).

#include "Accounts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dolki {

struct AuditRecord {
    int64_t id = 0;
    std::string at;
    std::string actor;
    std::string desk;
    std::string action; // "respuesta.guardar", "usuario.crear", ... (kAuditActions)
    std::string app, procedure, control, group, user;
    std::string before, after;
};

// The actions a record can name.
inline constexpr std::string_view kAuditActions[] = {
    "respuesta.guardar",
    "respuesta.quitar",
    "permiso.dar",
    "permiso.negar",
    "permiso.quitar",
    "procedimiento.marcar",
    "usuario.crear",
    "usuario.bloquear",
    "usuario.desbloquear",
    "usuario.restablecer",
    "usuario.eliminar",
    "usuario.grupo",
    "grupo.crear",
    "clave.cambiar",
    "clave.mejorar",
    "ajuste.cambiar",
    "traduccion.guardar",
};

// Times as "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM[:SS][Z]", UTC; a day alone in
// `until` takes that whole day. Empty fields do not filter.
struct AuditFilter {
    std::string since = {};
    std::string until = {};
    std::string user = {};   // the one who acted, or the user acted on
    std::string action = {}; // one of kAuditActions
};
DOLKI_API rt::Result<std::vector<AuditRecord>> auditTrail(const Actor& actor, const AuditFilter& filter);

struct LoginRecord {
    int64_t id = 0;
    std::string at;
    std::string name;
    std::string desk;
    std::string outcome;
};
inline constexpr std::string_view kLoginOutcomes[] = { "aceptado", "rechazado", "bloqueado", "debe-cambiar" };

struct LoginFilter {
    std::string since = {};
    std::string until = {};
    std::string user = {};
    std::string outcome = {}; // one of kLoginOutcomes
};
DOLKI_API rt::Result<std::vector<LoginRecord>> loginHistory(const Actor& actor, const LoginFilter& filter);

// A time as the filters take it, in the trail's form; nullopt when it is
// not one. `endOfDay`: a day alone stands for its last second.
DOLKI_API std::optional<std::string> utcTime(std::string_view text, bool endOfDay);

// The last record of a control's answer for a group: who changed it and
// when (the security definition shows it), nullopt when none. Keys as
// LEERSCC takes them (Windows-1252).
DOLKI_API rt::Result<std::optional<AuditRecord>> lastAnswerChange(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group);

}
