// PostgreSQL's client library, loaded when the database setting first names
// a server. A program on a database file never loads it, nor the two dozen
// libraries it brings (Kerberos, LDAP, SASL, TLS), whose loading was a fifth
// of the program's start. The functions of libpq-fe.h that the class
// library calls are defined here (hidden, as every symbol of the library
// not exported on purpose) and hand over to the library's own. Without the
// library a connection fails, saying why, as libpq's own failures do.

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include <dlfcn.h>

namespace database::pq {

namespace {

// One pointer for each libpq function handed over below. The types are taken from the declarations
// in libpq-fe.h, so the compiler checks every forwarded call against the header. A new forwarder
// needs a slot here, a take() line in load() and its own definition below.
struct Functions {
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQconndefaults) conndefaults;
    decltype(&::PQconninfoParse) conninfoParse;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQfinish) finish;
    decltype(&::PQstatus) status;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQclear) clear;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQnfields) nfields;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQfreemem) freemem;
    decltype(&::PQsetnonblocking) setnonblocking;
    decltype(&::PQsocket) socket;
    decltype(&::PQsendQueryParams) sendQueryParams;
    decltype(&::PQsendPrepare) sendPrepare;
    decltype(&::PQsendQueryPrepared) sendQueryPrepared;
    decltype(&::PQflush) flush;
    decltype(&::PQconsumeInput) consumeInput;
    decltype(&::PQisBusy) isBusy;
    decltype(&::PQgetResult) getResult;
};

// The name carries the major version, so the loader looks for that binary interface and not for
// whichever libpq is installed.
constexpr const char* kLibrary = "libpq.so.5";

// Written only by load(), which runs inside call_once; whoever has been through functions() can
// therefore read it without a lock. It stays empty when loading succeeds.
std::string g_why;

// Gives the filled table, or nullptr with the reason in g_why. The table is all or nothing: the
// forwarders test only the table's pointer, never a single slot.
const Functions* load()
{
    // RTLD_NOW makes a dependency that cannot be resolved fail here, where it can be reported, and
    // not in the middle of a later call. RTLD_LOCAL keeps libpq's symbols out of the global scope.
    // On success the handle stays open, since the pointers in the table lead into the library.
    void* handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror() may return null, and adding a null pointer to a std::string is undefined,
        // hence the fixed text as a second choice below.
        const char* why = ::dlerror();
        g_why = std::string("No se pudo cargar la biblioteca cliente de PostgreSQL (") + kLibrary
            + "): " + (why ? why : "no se encuentra");
        return nullptr;
    }
    // Static, because its address is returned and used for the rest of the run.
    static Functions f;
    bool complete = true;
    // Looks the name up through the handle, so that it finds libpq's function and not the one of
    // the same name defined here. `complete` stays false after the first missing symbol, even if
    // the later ones are found.
    auto take = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(handle, name));
        complete = complete && slot;
    };
    take(f.connectdbParams, "PQconnectdbParams");
    take(f.conndefaults, "PQconndefaults");
    take(f.conninfoParse, "PQconninfoParse");
    take(f.conninfoFree, "PQconninfoFree");
    take(f.finish, "PQfinish");
    take(f.status, "PQstatus");
    take(f.errorMessage, "PQerrorMessage");
    take(f.setNoticeProcessor, "PQsetNoticeProcessor");
    take(f.resultStatus, "PQresultStatus");
    take(f.resultErrorField, "PQresultErrorField");
    take(f.clear, "PQclear");
    take(f.ntuples, "PQntuples");
    take(f.nfields, "PQnfields");
    take(f.getvalue, "PQgetvalue");
    take(f.getlength, "PQgetlength");
    take(f.freemem, "PQfreemem");
    take(f.setnonblocking, "PQsetnonblocking");
    take(f.socket, "PQsocket");
    take(f.sendQueryParams, "PQsendQueryParams");
    take(f.sendPrepare, "PQsendPrepare");
    take(f.sendQueryPrepared, "PQsendQueryPrepared");
    take(f.flush, "PQflush");
    take(f.consumeInput, "PQconsumeInput");
    take(f.isBusy, "PQisBusy");
    take(f.getResult, "PQgetResult");
    if (!complete) {
        g_why = std::string("La biblioteca cliente de PostgreSQL (") + kLibrary + ") no es la esperada.";
        return nullptr;
    }
    return &f;
}

// The first call loads the library and the others wait for it, so threads may call in at any time.
// A failed load is remembered too: it is not tried again, and every later call gets nullptr.
const Functions* functions()
{
    static std::once_flag once;
    static const Functions* loaded = nullptr;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

// Why it could not be loaded, once it was tried.
const std::string& unavailableReason()
{
    // Makes sure the load was tried; otherwise g_why would still be empty for a caller that asks
    // before using any other function.
    functions();
    return g_why;
}

}

}

using database::pq::functions;
using database::pq::unavailableReason;

// Results and connections only come from a loaded library: without one,
// what is asked of them answers as libpq does for none.

PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values, int expandDbname)
{
    const auto* f = functions();
    return f ? f->connectdbParams(keywords, values, expandDbname) : nullptr;
}

PQconninfoOption* PQconndefaults(void)
{
    const auto* f = functions();
    return f ? f->conndefaults() : nullptr;
}

// Without the library the reason goes out through `errmsg`, as a parse error would, so the caller
// can report both in the same way.
PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg)
{
    if (const auto* f = functions())
        return f->conninfoParse(conninfo, errmsg);
    // The caller frees this text with PQfreemem(), so it gets a copy of its own and not a pointer
    // into g_why. A caller may also pass null when it does not want the text.
    if (errmsg)
        *errmsg = ::strdup(unavailableReason().c_str());
    return nullptr;
}

void PQconninfoFree(PQconninfoOption* connOptions)
{
    if (const auto* f = functions())
        f->conninfoFree(connOptions);
}

void PQfinish(PGconn* conn)
{
    if (const auto* f = functions())
        f->finish(conn);
}

// A failed load gives a null connection, and CONNECTION_BAD sends the caller down its usual path
// for a failed connection, where PQerrorMessage() supplies the reason.
ConnStatusType PQstatus(const PGconn* conn)
{
    const auto* f = functions();
    return f ? f->status(conn) : CONNECTION_BAD;
}

char* PQerrorMessage(const PGconn* conn)
{
    if (const auto* f = functions())
        return f->errorMessage(conn);
    // The cast only fits libpq's signature. The text belongs to g_why and must be neither changed
    // nor freed.
    return const_cast<char*>(unavailableReason().c_str());
}

PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg)
{
    const auto* f = functions();
    return f ? f->setNoticeProcessor(conn, proc, arg) : nullptr;
}

ExecStatusType PQresultStatus(const PGresult* res)
{
    const auto* f = functions();
    return f ? f->resultStatus(res) : PGRES_FATAL_ERROR;
}

char* PQresultErrorField(const PGresult* res, int fieldcode)
{
    const auto* f = functions();
    return f ? f->resultErrorField(res, fieldcode) : nullptr;
}

void PQclear(PGresult* res)
{
    if (const auto* f = functions())
        f->clear(res);
}

// Zero rows, so a loop over the result does not run and PQgetvalue() is not reached.
int PQntuples(const PGresult* res)
{
    const auto* f = functions();
    return f ? f->ntuples(res) : 0;
}

int PQnfields(const PGresult* res)
{
    const auto* f = functions();
    return f ? f->nfields(res) : 0;
}

char* PQgetvalue(const PGresult* res, int tupNum, int fieldNum)
{
    const auto* f = functions();
    return f ? f->getvalue(res, tupNum, fieldNum) : nullptr;
}

int PQgetlength(const PGresult* res, int tupNum, int fieldNum)
{
    const auto* f = functions();
    return f ? f->getlength(res, tupNum, fieldNum) : 0;
}

// Must match how the memory was obtained. Without the library, the text that PQconninfoParse()
// hands out comes from strdup(), so free() releases it; with it, libpq frees its own. The outcome
// of the load never changes once settled, so the two cannot mix.
void PQfreemem(void* ptr)
{
    if (const auto* f = functions())
        f->freemem(ptr);
    else
        std::free(ptr);
}

int PQsetnonblocking(PGconn* conn, int arg)
{
    const auto* f = functions();
    return f ? f->setnonblocking(conn, arg) : -1;
}

int PQsocket(const PGconn* conn)
{
    const auto* f = functions();
    return f ? f->socket(conn) : -1;
}

// Here 0 means that nothing was sent, the same as for the two other send functions below;
// PQsetnonblocking() and PQflush() report failure with -1 instead.
int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
    const char* const* paramValues, const int* paramLengths, const int* paramFormats, int resultFormat)
{
    const auto* f = functions();
    return f
        ? f->sendQueryParams(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat)
        : 0;
}

int PQsendPrepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes)
{
    const auto* f = functions();
    return f ? f->sendPrepare(conn, stmtName, query, nParams, paramTypes) : 0;
}

int PQsendQueryPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
    const int* paramLengths, const int* paramFormats, int resultFormat)
{
    const auto* f = functions();
    return f ? f->sendQueryPrepared(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat) : 0;
}

// Not 1, which would mean that data is still waiting to go out and would keep a caller flushing.
int PQflush(PGconn* conn)
{
    const auto* f = functions();
    return f ? f->flush(conn) : -1;
}

int PQconsumeInput(PGconn* conn)
{
    const auto* f = functions();
    return f ? f->consumeInput(conn) : 0;
}

// Not busy, so a loop that waits for a result ends and goes on to PQgetResult(), whose null says
// that there are no more.
int PQisBusy(PGconn* conn)
{
    const auto* f = functions();
    return f ? f->isBusy(conn) : 0;
}

PGresult* PQgetResult(PGconn* conn)
{
    const auto* f = functions();
    return f ? f->getResult(conn) : nullptr;
}
