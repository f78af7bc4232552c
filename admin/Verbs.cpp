// The verbs of qurvo-admin, in the order the help lists them.

#include "Verbs.h"

namespace admin {

namespace {

// Describes the tool's commands as constant data, one row per verb, and hands the table out
// through verbs(). A row joins the words that name the verb, the names of its arguments, its
// options, two switches, its help text and its handler, which main() calls through the
// invocation's verb. Handlers read arguments by position and options by spelling, so a row and its
// handler must change together. The options used by more than one row with the same meaning are
// named once, above the table.
const OptionSpec kPasswordStdin { "--password-stdin", {}, false };
// Used by the three verbs that change a right: grant, revoke and clear.
const OptionSpec kApp { "--app", "APP", false };
// This option and the next serve both audit and logins, so a change to either shows in the two
// verbs.
const OptionSpec kSince { "--since", "FECHA", false };
const OptionSpec kUntil { "--until", "FECHA", false };

// Fields go by position, so the two booleans are easily confused: the second is makesStore, true
// for init alone, which lets main() go on when the database file does not exist. For example,
// "user add" names one argument, NOMBRE, which runUserAdd() reads as arguments[0], while its
// options --group, --full-name and --password-stdin are looked up by those exact spellings. A new
// verb needs a declaration in Verbs.h, a handler and a row here. The options named above must stay
// above, since objects at this level are initialised in the order they are declared.
const std::vector<VerbSpec> kVerbs = {
    { { "init" }, {}, {}, false, true,
        "Crea la base de datos con solo el administrador admin, del grupo ADM, que "
        "tiene todos los permisos de SISDOC, y escribe su contraseña de un solo uso. "
        "En una base de datos que ya tiene usuarios no cambia nada.",
        runInit },
    { { "upgrade" }, {}, {}, false, false,
        "Pone al día las tablas de la base de datos tras instalar una versión nueva "
        "(en un servidor, con el rol dueño, antes de que entren los puestos).",
        runUpgrade },
    { { "user", "add" }, { "NOMBRE" },
        { { "--group", "GRUPO", true }, { "--full-name", "TEXTO", false }, kPasswordStdin }, false, false,
        "Crea el usuario en el grupo y escribe su contraseña de un solo uso; con "
        "--password-stdin la toma de la primera línea de la entrada estándar. Al "
        "entrar por primera vez el usuario elige otra.",
        runUserAdd },
    { { "user", "list" }, {}, {}, false, false,
        "Lista los usuarios: grupo, estado, último acceso, si debe cambiar la contraseña.", runUserList },
    { { "user", "show" }, { "NOMBRE" }, {}, false, false, "Muestra un usuario.", runUserShow },
    { { "user", "lock" }, { "NOMBRE" }, {}, false, false, "Bloquea el usuario: ya no puede entrar.", runUserLock },
    { { "user", "unlock" }, { "NOMBRE" }, {}, false, false,
        "Desbloquea el usuario, bloqueado a mano o por accesos fallidos.", runUserUnlock },
    { { "user", "reset" }, { "NOMBRE" }, { kPasswordStdin }, false, false,
        "Restablece la contraseña: escribe una de un solo uso (o la toma de la entrada "
        "estándar con --password-stdin), que el usuario cambia al entrar.",
        runUserReset },
    { { "user", "remove" }, { "NOMBRE" }, {}, false, false,
        "Elimina el usuario: ya no puede entrar, y su nombre queda en el historial y "
        "no se puede volver a usar.",
        runUserRemove },
    { { "user", "group" }, { "NOMBRE", "GRUPO" }, {}, false, false, "Pasa el usuario a otro grupo.", runUserGroup },
    { { "group", "add" }, { "GRUPO" }, { { "--description", "TEXTO", false } }, false, false,
        "Crea un grupo (un código de 1 a 4 caracteres).", runGroupAdd },
    { { "group", "list" }, {}, {}, false, false, "Lista los grupos, con cuántos usuarios tiene cada uno.",
        runGroupList },
    { { "right", "grant" }, { "(GRUPO|@USUARIO)", "PROC" }, { kApp }, false, false,
        "Da el permiso del procedimiento al grupo o, con @, a un usuario por encima de "
        "lo que diga su grupo. La aplicación es SISDOC si no se dice otra.",
        runRightGrant },
    { { "right", "revoke" }, { "(GRUPO|@USUARIO)", "PROC" }, { kApp }, false, false,
        "Quita el permiso al grupo; a un usuario (@) se lo niega aunque su grupo lo "
        "tenga.",
        runRightRevoke },
    { { "right", "clear" }, { "@USUARIO", "PROC" }, { kApp }, false, false,
        "Borra lo propio del usuario para el procedimiento: vuelve a valer lo de su grupo.", runRightClear },
    { { "right", "list" }, {}, { { "--user", "USUARIO", false }, { "--group", "GRUPO", false } }, true, false,
        "Lista los permisos guardados, los de un grupo, o los que tocan a un usuario (los "
        "suyos y los de su grupo, con cuál vale).",
        runRightList },
    { { "setting", "list" }, {}, {}, false, false, "Lista los ajustes de los accesos.", runSettingList },
    { { "setting", "set" }, { "NOMBRE", "VALOR" }, {}, false, false,
        "Cambia un ajuste: bloqueo_intentos, bloqueo_ventana_minutos, bloqueo_minutos, "
        "rechazo_espera_ms o accesos_dias.",
        runSettingSet },
    { { "audit" }, {}, { kSince, kUntil, { "--user", "USUARIO", false }, { "--action", "ACCIÓN", false } }, false,
        false,
        "Lista la auditoría: cada cambio de la seguridad, quién, cuándo y desde qué "
        "puesto, con el valor de antes y el de después. Las fechas son UTC, AAAA-MM-DD "
        "o AAAA-MM-DDTHH:MM[:SS].",
        runAudit },
    { { "logins" }, {}, { kSince, kUntil, { "--user", "USUARIO", false }, { "--outcome", "RESULTADO", false } }, false,
        false,
        "Lista el historial de accesos: cada intento, con su resultado (aceptado, "
        "rechazado, bloqueado, debe-cambiar).",
        runLogins },
};

}

// Gives a view of the table, not a copy; it stays valid while the program runs because the vector
// is constant. The table is filled during start-up, so code that runs before main() in another
// source file must not count on finding the rows there.
std::span<const VerbSpec> verbs() { return kVerbs; }

}
