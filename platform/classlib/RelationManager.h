#pragma once

// The relation manager of one data file: opens and closes the file (and
// would its related files; VCO has none) and counts nested opens. Each call
// is traced under the file's relation name:
//     2 CALL Relate:VCO.Open arg=0 -> 0

#include "ClassLib.h"

class FileManager;

class CL_API RelationManager {
public:
    explicit RelationManager(FileManager& file);
    virtual ~RelationManager();

    // `mode` is kept for the file's own use; 0 is the ordinary open. The
    // result is the file's: 0, or the error code it reported.
    int Open(int mode = 0);
    // Closes one open of this manager's; the file closes with the last one.
    int Close(int mode = 0);
    int openCount() const { return m_opens; }
    FileManager& file() { return m_file; }

private:
    FileManager& m_file;
    int m_opens = 0;
};
