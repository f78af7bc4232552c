#pragma once

// RAXO, the data module: the application's shared globals, its per-thread
// request codes and data-file objects, and the database they live in.
//
// The WAM: globals and GLO:Boton are shared by every thread; each is safe to
// read and write from several threads at once (a copy comes out, a copy goes
// in). GlobalRequest, GlobalResponse, VCRRequest, Relate:VCO and the Access:
// objects are per thread: every function below gives the calling thread's
// own copy, which only that thread may use.

#include "runtime/Export.h"
#include "runtime/FixedString.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

class ErrorClass;
class INIClass;
class FileManager;
class RelationManager;

#define RAXO_API RT_API

namespace raxo {

// A shared text global: a fixed-length STRING(N), or with N = 0 a
// null-terminated text of any length. Texts are Windows-1252.
template <std::size_t N>
class SharedText {
public:
    std::string get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(std::string_view cp1252)
    {
        std::lock_guard lock(m_mutex);
        if constexpr (N == 0) {
            m_value.assign(cp1252.substr(0, cp1252.find('\0')));
        } else {
            m_value.assign(cp1252.substr(0, N));
            m_value.resize(N, ' ');
        }
    }
    // Character `element` (counted from 1), blank beyond the end.
    char element(std::size_t element) const
    {
        std::lock_guard lock(m_mutex);
        return element >= 1 && element <= m_value.size() ? m_value[element - 1] : ' ';
    }
    void setElement(std::size_t element, char c)
    {
        std::lock_guard lock(m_mutex);
        if (element >= 1 && element <= m_value.size())
            m_value[element - 1] = c;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_value = std::string(N, ' ');
};

// A shared BYTE.
class RAXO_API SharedByte {
public:
    uint8_t get() const;
    void set(uint8_t value);

private:
    std::atomic_uint8_t m_value { 0 };
};

// The database that holds the data files and the security tables: a path or a
// PostgreSQL connection string set by the program (command line,
// settings), else $QURVO_DB, else
// $XDG_DATA_HOME/qurvo/qurvo.db (~/.local/share/qurvo/qurvo.db). Its folder
// is created on first use; the file is readable by its owner only. The
// class library opens it (classlib/Database.h).
RAXO_API void setDatabasePath(std::string path);
RAXO_API std::string databasePath();
// The database as messages name it: the file's path, or the server without
// anything secret of its connection string (classlib/StoreLocation.h).
RAXO_API std::string shownDatabasePath();

// The error handler given to RAXO:INIT, until RAXO:KILL; null before and
// after. Modules without an Init of their own report through it.
RAXO_API ErrorClass* registeredErrors();

// The 351 labels of the data files, in the order their access objects are handled.
RAXO_API std::span<const std::string_view> accessLabels();

// The calling thread's access object of `label`, or nullptr for an unknown label.
RAXO_API FileManager* Access(std::string_view label);

}

namespace WAM {
extern RAXO_API raxo::SharedText<12> Aplicacion;
extern RAXO_API raxo::SharedText<0> Usuario;
extern RAXO_API raxo::SharedText<4> Grupo;
extern RAXO_API raxo::SharedText<25> Proceso;
extern RAXO_API raxo::SharedText<60> CnfOpcion;
extern RAXO_API raxo::SharedText<0> OcultaArbol;
extern RAXO_API raxo::SharedByte A_Adi;
extern RAXO_API raxo::SharedByte A_Mod;
extern RAXO_API raxo::SharedByte A_Bor;
extern RAXO_API raxo::SharedByte A_VerOnly;
}

namespace GLO {
// 100 option characters; element 81 "S" gives the tree window its title.
extern RAXO_API raxo::SharedText<100> Boton;
}

// The calling thread's request codes.
RAXO_API uint8_t& GlobalRequest();
RAXO_API uint8_t& GlobalResponse();
RAXO_API uint8_t& VCRRequest();

namespace Relate {
// The calling thread's relation manager of file VCO.
RAXO_API RelationManager& VCO();
}

RT_PROCEDURE(void, RaxoInit, "RAXO:INIT", (ErrorClass * errors, INIClass* ini));
RT_PROCEDURE(void, RaxoKill, "RAXO:KILL", ());
