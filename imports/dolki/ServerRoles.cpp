// What a desk may do on a shared server, decided by the server itself.
//
// Two roles: the owner of the database, who runs the migrations and the
// administrator's tool (qurvo-admin), and every other role that may
// connect, the desks'. A desk holds whatever its role holds, and a person
// at the desk can use that with psql as well as with the program; so the
// desks' role (PUBLIC here: any role let in by pg_hba.conf and CONNECT)
// gets no more than this:
//
// - SELECT on what the security questions read, never a password's salt or
//   check, nor the failure counts, the sessions or the decoy key;
// - the login as functions of the owner's (SECURITY DEFINER): the salt for
//   a name (a decoy for a name nobody has), the login itself, which counts
//   failures, writes the history and opens a session named by a random
//   token, the change of one's own password, the log-off;
// - writes of the security tables under row-level security, allowed only
//   to the connection whose setting qurvo.session names a live session of
//   an active person with the right: DOLKI:ADMIN for users, groups, rights
//   and settings, WAM045 of the row's application for control answers;
// - the audit trail: INSERT of a record naming its own person (the time is
//   the server's), SELECT for administrators, never UPDATE or DELETE (a
//   trigger refuses those to the owner too); and a change of the security
//   tables by a desk is refused at commit unless its transaction wrote a
//   record.
//
// Every function of the owner's runs with a search path of this schema
// and, last, pg_temp, so that no desk's own table or function takes the
// place of one of ours.

#include "ServerRoles.h"

#include <string>
#include <vector>

namespace dolki {

namespace {

constexpr const char* kDefiner = " SECURITY DEFINER SET search_path = {schema}, pg_temp";

std::string definer(std::string head, std::string body) { return head + kDefiner + " AS $fn$" + body + "$fn$"; }

// The tables whose writes a session must be allowed, with the need.
struct Guarded {
    const char* table;
    const char* may; // the policy's condition for a write
};
constexpr Guarded kAdministered[] = {
    { "dolki_groups", "qurvo_may_administer()" },
    { "dolki_group_rights", "qurvo_may_administer()" },
    { "dolki_procedure_rights", "qurvo_may_administer()" },
    { "dolki_procedure_flags", "qurvo_may_administer()" },
    { "dolki_settings", "qurvo_may_administer()" },
    { "dolki_control_answers", "qurvo_may(app, 'WAM045')" },
};

}

database::Migration serverRoles()
{
    std::vector<std::string> steps = {
        "CREATE TABLE dolki_sessions ("
        " token_hash TEXT PRIMARY KEY,"
        " user_name TEXT NOT NULL,"
        " desk TEXT NOT NULL,"
        " started TIMESTAMPTZ NOT NULL DEFAULT now(),"
        " restricted BOOLEAN NOT NULL,"
        " ended BOOLEAN NOT NULL DEFAULT false)",
        "ALTER TABLE dolki_audit ADD COLUMN tx BIGINT NOT NULL DEFAULT txid_current()",
        "CREATE INDEX dolki_audit_tx ON dolki_audit (tx)",

        // Times as the tables hold them: UTC, "YYYY-MM-DDTHH:MM:SSZ".
        "CREATE FUNCTION qurvo_utc(p_minutes INTEGER) RETURNS TEXT LANGUAGE sql VOLATILE"
        " SET search_path = {schema}, pg_temp AS $fn$"
        " SELECT to_char((clock_timestamp() + make_interval(mins => p_minutes)) AT TIME ZONE 'UTC',"
        " 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') $fn$",
        definer("CREATE FUNCTION qurvo_setting(p_name TEXT, p_default INTEGER) RETURNS INTEGER LANGUAGE sql STABLE",
            " SELECT COALESCE((SELECT s.value::integer FROM dolki_settings s WHERE s.name = p_name), p_default) "),
        "CREATE FUNCTION qurvo_digest(p_text TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE"
        " AS $fn$ SELECT encode(sha256(convert_to(p_text, 'UTF8')), 'hex') $fn$",
        "CREATE FUNCTION qurvo_printable(p_text TEXT, p_limit INTEGER) RETURNS TEXT LANGUAGE sql IMMUTABLE"
        " AS $fn$ SELECT left(regexp_replace(COALESCE(p_text, ''), '[[:cntrl:]]', '?', 'g'), p_limit) $fn$",

        // Sessions: the token is the connection's setting qurvo.session.
        definer("CREATE FUNCTION qurvo_session_user(p_full BOOLEAN) RETURNS TEXT LANGUAGE sql STABLE",
            " SELECT s.user_name FROM dolki_sessions s JOIN dolki_users u ON u.name = s.user_name"
            " WHERE s.token_hash = qurvo_digest(current_setting('qurvo.session', true)) AND NOT s.ended"
            " AND s.started > now() - interval '24 hours' AND u.state = 'activo'"
            " AND (NOT p_full OR NOT s.restricted) "),
        definer("CREATE FUNCTION qurvo_actor() RETURNS TEXT LANGUAGE sql STABLE", " SELECT qurvo_session_user(true) "),
        definer("CREATE FUNCTION qurvo_session_desk() RETURNS TEXT LANGUAGE sql STABLE",
            " SELECT s.desk FROM dolki_sessions s WHERE s.token_hash = qurvo_digest(current_setting('qurvo.session',"
            " true)) "),

        // A right as O_VERIFI answers it: the user's own entry, else the
        // group's, for an active user who need not change the password.
        definer("CREATE FUNCTION qurvo_right(p_user TEXT, p_app TEXT, p_proc TEXT) RETURNS BOOLEAN LANGUAGE sql STABLE",
            " SELECT COALESCE((SELECT COALESCE(r.allowed, g.allowed, 0) <> 0 FROM dolki_users u"
            " LEFT JOIN dolki_procedure_rights r ON r.user_name = u.name AND r.app = p_app AND r.proc = p_proc"
            " LEFT JOIN dolki_group_rights g ON g.grp = u.grp AND g.app = p_app AND g.proc = p_proc"
            " WHERE u.name = p_user AND u.state = 'activo' AND u.must_change = 0), false) "),
        definer("CREATE FUNCTION qurvo_may(p_app TEXT, p_proc TEXT) RETURNS BOOLEAN LANGUAGE sql STABLE",
            " SELECT qurvo_actor() IS NOT NULL AND qurvo_right(qurvo_actor(), p_app, p_proc) "),
        definer("CREATE FUNCTION qurvo_may_administer() RETURNS BOOLEAN LANGUAGE sql STABLE",
            " SELECT qurvo_actor() IS NOT NULL AND EXISTS (SELECT 1 FROM (SELECT r.app FROM dolki_procedure_rights r"
            " WHERE r.proc = 'DOLKI:ADMIN' UNION SELECT g.app FROM dolki_group_rights g WHERE g.proc = 'DOLKI:ADMIN')"
            " a WHERE qurvo_right(qurvo_actor(), a.app, 'DOLKI:ADMIN')) "),

        // The salt a login hashes with, and how long a refusal waits.
        definer("CREATE FUNCTION qurvo_login_salt(p_name TEXT) RETURNS TABLE (salt TEXT, delay_ms INTEGER)"
                " LANGUAGE sql STABLE",
            " SELECT COALESCE((SELECT u.password_salt FROM dolki_users u WHERE u.name = p_name"
            " AND u.password_salt <> ''), (SELECT k.decoy_limits || rtrim(encode(substring(sha256(convert_to("
            "k.secret || ':' || p_name, 'UTF8')) FROM 1 FOR 16), 'base64'), '=') || '$' FROM dolki_secret k"
            " WHERE k.id = 1)), qurvo_setting('rechazo_espera_ms', 1000) "),

        // One more failure of a name; at the limit, locked.
        definer("CREATE FUNCTION qurvo_count_failure(p_name TEXT, p_known BOOLEAN, p_desk TEXT) RETURNS VOID"
                " LANGUAGE plpgsql VOLATILE",
            " DECLARE"
            " v_limit INTEGER := qurvo_setting('bloqueo_intentos', 5);"
            " v_window INTEGER := qurvo_setting('bloqueo_ventana_minutos', 15);"
            " v_minutes INTEGER := qurvo_setting('bloqueo_minutos', 15);"
            " v_now TEXT := qurvo_utc(0);"
            " v_count INTEGER;"
            " BEGIN"
            " INSERT INTO dolki_login_failures AS f (name, failures, first_at, locked_until)"
            " VALUES (p_name, 1, v_now, '') ON CONFLICT (name) DO UPDATE SET"
            " failures = CASE WHEN f.first_at < qurvo_utc(-v_window) THEN 1 ELSE f.failures + 1 END,"
            " first_at = CASE WHEN f.first_at < qurvo_utc(-v_window) THEN v_now ELSE f.first_at END,"
            " locked_until = '' RETURNING f.failures INTO v_count;"
            " IF v_count < v_limit THEN RETURN; END IF;"
            " IF v_minutes = 0 AND p_known THEN"
            " UPDATE dolki_users u SET state = 'bloqueado' WHERE u.name = p_name AND u.state = 'activo';"
            " IF FOUND THEN INSERT INTO dolki_audit (at, actor, desk, action, user_name, old_value, new_value)"
            " VALUES (v_now, 'sistema', p_desk, 'usuario.bloquear', p_name, 'activo', 'bloqueado'); END IF;"
            " ELSE"
            " UPDATE dolki_login_failures f SET locked_until = qurvo_utc(CASE WHEN v_minutes > 0 THEN v_minutes"
            " ELSE 1440 END) WHERE f.name = p_name;"
            " END IF;"
            " END "),

        // The login: counted, recorded, and a session when it is good.
        definer("CREATE FUNCTION qurvo_login(p_name TEXT, p_proof TEXT, p_desk TEXT)"
                " RETURNS TABLE (outcome TEXT, token TEXT, grp TEXT, full_name TEXT, a_adi INTEGER, a_mod INTEGER,"
                " a_bor INTEGER, a_veronly INTEGER) LANGUAGE plpgsql VOLATILE",
            " DECLARE"
            " v_now TEXT := qurvo_utc(0);"
            " v_desk TEXT := qurvo_printable(p_desk, 64);"
            " v_user dolki_users%ROWTYPE;"
            " v_known BOOLEAN;"
            " v_locked_until TEXT;"
            " v_outcome TEXT;"
            " v_token TEXT;"
            " v_days INTEGER := qurvo_setting('accesos_dias', 400);"
            " v_window INTEGER := qurvo_setting('bloqueo_ventana_minutos', 15);"
            " BEGIN"
            // One login of a name at a time, whichever desk it comes from.
            " PERFORM pg_advisory_xact_lock(hashtextextended('qurvo-login:' || p_name, 0));"
            " SELECT * INTO v_user FROM dolki_users u WHERE u.name = p_name FOR UPDATE;"
            " v_known := FOUND;"
            " SELECT f.locked_until INTO v_locked_until FROM dolki_login_failures f WHERE f.name = p_name;"
            " IF COALESCE(v_locked_until, '') > v_now OR (v_known AND v_user.state = 'bloqueado') THEN"
            " v_outcome := 'bloqueado';"
            " ELSIF v_known AND v_user.state = 'activo' AND v_user.password_check <> ''"
            " AND v_user.password_check = qurvo_digest(p_proof) THEN"
            " v_outcome := CASE WHEN v_user.must_change <> 0 THEN 'debe-cambiar' ELSE 'aceptado' END;"
            " ELSE v_outcome := 'rechazado';"
            " END IF;"
            " IF v_outcome = 'rechazado' THEN"
            " PERFORM qurvo_count_failure(p_name, v_known, v_desk);"
            " ELSIF v_outcome <> 'bloqueado' THEN"
            " DELETE FROM dolki_login_failures f WHERE f.name = p_name;"
            " UPDATE dolki_users u SET last_login = v_now WHERE u.name = p_name;"
            " v_token := replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', '');"
            " INSERT INTO dolki_sessions (token_hash, user_name, desk, restricted)"
            " VALUES (qurvo_digest(v_token), p_name, v_desk, v_outcome = 'debe-cambiar');"
            " END IF;"
            " INSERT INTO dolki_logins (at, name, desk, outcome)"
            " VALUES (v_now, qurvo_printable(p_name, 64), v_desk, v_outcome);"
            // What is old goes a few rows at a time, as logins come.
            " DELETE FROM dolki_logins l WHERE l.id IN (SELECT o.id FROM dolki_logins o"
            " WHERE o.at < qurvo_utc(-v_days * 1440) ORDER BY o.id LIMIT 100);"
            " DELETE FROM dolki_login_failures f WHERE f.name IN (SELECT o.name FROM dolki_login_failures o"
            " WHERE o.locked_until < v_now AND o.first_at < qurvo_utc(-v_window) LIMIT 100);"
            " DELETE FROM dolki_sessions s WHERE s.token_hash IN (SELECT o.token_hash FROM dolki_sessions o"
            " WHERE o.ended OR o.started < now() - interval '24 hours' LIMIT 100);"
            " IF v_outcome IN ('aceptado', 'debe-cambiar') THEN"
            " RETURN QUERY SELECT v_outcome, v_token, v_user.grp, v_user.full_name, v_user.a_adi, v_user.a_mod,"
            " v_user.a_bor, v_user.a_veronly;"
            " ELSE"
            " RETURN QUERY SELECT v_outcome, v_token, ''::text, ''::text, 0, 0, 0, 0;"
            " END IF;"
            " END "),

        // A new password (the whole Argon2id hash, made at the desk) for the
        // session's person, whose current one gives p_proof.
        definer("CREATE FUNCTION qurvo_set_password(p_proof TEXT, p_new TEXT, p_upgrade TEXT) RETURNS TEXT"
                " LANGUAGE plpgsql VOLATILE",
            " DECLARE"
            " v_name TEXT := qurvo_session_user(false);"
            " v_user dolki_users%ROWTYPE;"
            " v_upgrade BOOLEAN := p_upgrade = '1';"
            " BEGIN"
            " IF v_name IS NULL THEN RETURN 'sin-sesion'; END IF;"
            " IF p_new !~ '^[$]argon2id?[$]v=19[$]m=[0-9]+,t=[0-9]+,p=1[$][A-Za-z0-9+/]+[$][A-Za-z0-9+/]+$' THEN"
            " RETURN 'invalida'; END IF;"
            " SELECT * INTO v_user FROM dolki_users u WHERE u.name = v_name FOR UPDATE;"
            " IF v_user.password_check <> qurvo_digest(p_proof) THEN"
            " PERFORM qurvo_count_failure(v_name, true, qurvo_session_desk());"
            " RETURN 'rechazado';"
            " END IF;"
            " UPDATE dolki_users u SET password_salt = rtrim(p_new,"
            " 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'),"
            " password_check = qurvo_digest(p_new),"
            " must_change = CASE WHEN v_upgrade THEN u.must_change ELSE 0 END WHERE u.name = v_name;"
            " IF NOT v_upgrade THEN"
            " UPDATE dolki_sessions s SET restricted = false"
            " WHERE s.token_hash = qurvo_digest(current_setting('qurvo.session', true));"
            " END IF;"
            " INSERT INTO dolki_audit (at, actor, desk, action, user_name)"
            " VALUES (qurvo_utc(0), v_name, COALESCE(qurvo_session_desk(), ''),"
            " CASE WHEN v_upgrade THEN 'clave.mejorar' ELSE 'clave.cambiar' END, v_name);"
            " RETURN 'cambiada';"
            " END "),
        definer("CREATE FUNCTION qurvo_logout() RETURNS VOID LANGUAGE sql VOLATILE",
            " UPDATE dolki_sessions s SET ended = true"
            " WHERE s.token_hash = qurvo_digest(current_setting('qurvo.session', true)) "),

        // The trail: stamped with the server's time, never changed.
        "CREATE FUNCTION qurvo_audit_stamp() RETURNS trigger LANGUAGE plpgsql SET search_path = {schema}, pg_temp"
        " AS $fn$ BEGIN NEW.at := qurvo_utc(0); NEW.tx := txid_current(); RETURN NEW; END $fn$",
        "CREATE TRIGGER dolki_audit_stamp BEFORE INSERT ON dolki_audit FOR EACH ROW EXECUTE FUNCTION "
        "qurvo_audit_stamp()",
        "CREATE FUNCTION qurvo_audit_kept() RETURNS trigger LANGUAGE plpgsql"
        " AS $fn$ BEGIN RAISE EXCEPTION 'el registro de auditoría no se cambia ni se borra'; END $fn$",
        "CREATE TRIGGER dolki_audit_unchanged BEFORE UPDATE OR DELETE ON dolki_audit"
        " FOR EACH ROW EXECUTE FUNCTION qurvo_audit_kept()",
        "CREATE TRIGGER dolki_audit_untruncated BEFORE TRUNCATE ON dolki_audit"
        " FOR EACH STATEMENT EXECUTE FUNCTION qurvo_audit_kept()",
        // A desk's change of the security tables comes with its record. The
        // owner (migrations, the administrator's own SQL) answers for its own.
        definer("CREATE FUNCTION qurvo_require_audit() RETURNS trigger LANGUAGE plpgsql",
            " BEGIN"
            " IF NOT pg_has_role(session_user, (SELECT c.relowner FROM pg_catalog.pg_class c WHERE c.oid = TG_RELID),"
            " 'MEMBER') AND NOT EXISTS (SELECT 1 FROM dolki_audit a WHERE a.tx = txid_current()) THEN"
            " RAISE EXCEPTION 'cambio de % sin registro de auditoría', TG_TABLE_NAME;"
            " END IF;"
            " RETURN NULL;"
            " END "),

        // What every role that may connect holds.
        "GRANT SELECT ON qurvo_migrations, qurvo_store TO PUBLIC",
        "GRANT SELECT (name, grp, a_adi, a_mod, a_bor, a_veronly, full_name, state, last_login, must_change)"
        " ON dolki_users TO PUBLIC",
        "GRANT INSERT (name, grp, a_adi, a_mod, a_bor, a_veronly, password_hash, full_name, state, last_login, "
        "must_change,"
        " password_salt, password_check), UPDATE (grp, a_adi, a_mod, a_bor, a_veronly, full_name, state, must_change,"
        " password_salt, password_check) ON dolki_users TO PUBLIC",
        "ALTER TABLE dolki_users ENABLE ROW LEVEL SECURITY",
        "CREATE POLICY readers ON dolki_users FOR SELECT USING (true)",
        "CREATE POLICY adders ON dolki_users FOR INSERT WITH CHECK (qurvo_may_administer())",
        "CREATE POLICY changers ON dolki_users FOR UPDATE USING (qurvo_may_administer())"
        " WITH CHECK (qurvo_may_administer())",
        "CREATE CONSTRAINT TRIGGER dolki_users_audited AFTER INSERT OR DELETE OR UPDATE OF grp, a_adi, a_mod, a_bor,"
        " a_veronly, full_name, state, must_change, password_salt, password_check ON dolki_users"
        " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION qurvo_require_audit()",
        "GRANT SELECT, INSERT ON dolki_audit TO PUBLIC",
        "ALTER TABLE dolki_audit ENABLE ROW LEVEL SECURITY",
        // Administrators read the trail; whoever may define a window's
        // controls reads the records of its answers (who changed them).
        "CREATE POLICY readers ON dolki_audit FOR SELECT USING (qurvo_may_administer()"
        " OR (action LIKE 'respuesta.%' AND qurvo_may(app, 'WAM045')))",
        "CREATE POLICY writers ON dolki_audit FOR INSERT WITH CHECK (actor = qurvo_actor()"
        " AND desk = COALESCE(qurvo_session_desk(), ''))",
        "GRANT SELECT ON dolki_logins TO PUBLIC",
        "ALTER TABLE dolki_logins ENABLE ROW LEVEL SECURITY",
        "CREATE POLICY readers ON dolki_logins FOR SELECT USING (qurvo_may_administer())",
        // Administrators see and clear the lockouts (unlocking, resetting).
        "GRANT SELECT, DELETE ON dolki_login_failures TO PUBLIC",
        "ALTER TABLE dolki_login_failures ENABLE ROW LEVEL SECURITY",
        "CREATE POLICY readers ON dolki_login_failures FOR SELECT USING (qurvo_may_administer())",
        "CREATE POLICY removers ON dolki_login_failures FOR DELETE USING (qurvo_may_administer())",
        "REVOKE EXECUTE ON FUNCTION qurvo_count_failure(TEXT, BOOLEAN, TEXT) FROM PUBLIC",
    };
    for (const auto& guarded : kAdministered) {
        const std::string table = guarded.table;
        const std::string may = guarded.may;
        steps.push_back("GRANT SELECT, INSERT, UPDATE, DELETE ON " + table + " TO PUBLIC");
        steps.push_back("ALTER TABLE " + table + " ENABLE ROW LEVEL SECURITY");
        steps.push_back("CREATE POLICY readers ON " + table + " FOR SELECT USING (true)");
        steps.push_back("CREATE POLICY adders ON " + table + " FOR INSERT WITH CHECK (" + may + ")");
        steps.push_back(
            "CREATE POLICY changers ON " + table + " FOR UPDATE USING (" + may + ") WITH CHECK (" + may + ")");
        steps.push_back("CREATE POLICY removers ON " + table + " FOR DELETE USING (" + may + ")");
        steps.push_back("CREATE CONSTRAINT TRIGGER " + table + "_audited AFTER INSERT OR UPDATE OR DELETE ON " + table
            + " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION qurvo_require_audit()");
    }
    database::Migration migration { 3, "papeles del servidor", {} };
    migration.postgresSteps = std::move(steps);
    return migration;
}

}
