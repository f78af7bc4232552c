/*
 * Passes opens and closes on to one file and counts the opens that succeeded, so that the
 * destructor can give back those still held. `mode` goes only into the trace, not to the file.
 */
#include "RelationManager.h"

#include "FileManager.h"

#include "runtime/Trace.h"

#include <string>

namespace {

void traceCall(const FileManager& file, const char* operation, int mode, int result)
{
    rt::trace::write("CALL",
        "Relate:" + file.label() + "." + operation + " arg=" + std::to_string(mode) + " -> " + std::to_string(result));
}

}

RelationManager::RelationManager(FileManager& file)
    : m_file(file)
{
}

RelationManager::~RelationManager()
{
    // Leaves the file as it found it.
    while (m_opens > 0) {
        m_file.Close();
        --m_opens;
    }
}

int RelationManager::Open(int mode)
{
    int result = m_file.Open();
    // A failed open is not counted, so it needs no Close.
    if (result == 0)
        ++m_opens;
    traceCall(m_file, "Open", mode, result);
    return result;
}

int RelationManager::Close(int mode)
{
    // With no open counted, this result goes back and the file is not touched.
    int result = FileError::NotOpen;
    if (m_opens > 0) {
        result = m_file.Close();
        --m_opens;
    }
    traceCall(m_file, "Close", mode, result);
    return result;
}
