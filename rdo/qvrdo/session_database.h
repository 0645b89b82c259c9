// qvrdo's session database: the file "rdo" in the program's folder.
#pragma once

#include <string>

namespace mvrdo {

// Opens "<folder>rdo" through the process-wide database interface (folder with its trailing
// backslash) and keeps the rollback journal "rdo-journal" between transactions (emptied, never
// deleted): on an install folder where users may change only the listed files, the journal
// could not be created again. False when the file cannot be opened.
bool OpenSessionDatabase(const std::wstring& folder);

}  // namespace mvrdo
