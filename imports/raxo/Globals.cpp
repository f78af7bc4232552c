/*
 * Defines the WAM and GLO variables shared across the process and passes the database path calls
 * on to classlib, which keeps the path. A SharedByte get followed by a set is two separate steps,
 * not one.
 */
#include "Raxo.h"

#include "classlib/Database.h"

namespace raxo {

uint8_t SharedByte::get() const { return m_value.load(); }

void SharedByte::set(uint8_t value) { m_value.store(value); }

void setDatabasePath(std::string path) { database::setPath(std::move(path)); }

std::string databasePath() { return database::path(); }

std::string shownDatabasePath() { return database::shownPath(); }

}

namespace WAM {
raxo::SharedText<12> Aplicacion;
raxo::SharedText<0> Usuario;
raxo::SharedText<4> Grupo;
raxo::SharedText<25> Proceso;
raxo::SharedText<60> CnfOpcion;
raxo::SharedText<0> OcultaArbol;
raxo::SharedByte A_Adi;
raxo::SharedByte A_Mod;
raxo::SharedByte A_Bor;
raxo::SharedByte A_VerOnly;
}

namespace GLO {
raxo::SharedText<100> Boton;
}
