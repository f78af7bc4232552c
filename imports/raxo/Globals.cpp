#include "Raxo.h"

#include <cstdlib>

namespace raxo {

uint8_t SharedByte::get() const
{
    return m_value.load();
}

void SharedByte::set(uint8_t value)
{
    m_value.store(value);
}

namespace {

std::mutex g_pathMutex;
std::string g_path; // UTF-8; empty until the program sets one

}

void setDatabasePath(std::string path)
{
    std::lock_guard lock(g_pathMutex);
    g_path = std::move(path);
}

std::string databasePath()
{
    {
        std::lock_guard lock(g_pathMutex);
        if (!g_path.empty())
            return g_path;
    }
    if (const char* env = std::getenv("QURVO_DB"); env && *env)
        return env;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/qurvo/qurvo.db";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/qurvo/qurvo.db";
    return {};
}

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
