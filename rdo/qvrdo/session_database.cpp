/*
 * Opens the store, then asks SQLite for the truncating journal. Only a failed open returns false;
 * trouble with the journal mode is logged and the database is used as it is.
 */
#include "rdo/qvrdo/session_database.h"

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/session_store/db_interface.h"

namespace mvrdo {

bool OpenSessionDatabase(const std::wstring& folder) {
  DBInterface_Imple* db = GetDBInterface();
  const std::string path = WideToUtf8(folder + L"rdo");
  if (!db->Init(path)) {
    QvrdoLogError(L"session database %s not opened: the history starts empty",
                  Utf8ToWide(path).c_str());
    return false;
  }
  try {
    CppSQLite3Query mode = db->connection().execQuery("PRAGMA journal_mode=TRUNCATE");
    const char* now = mode.eof() ? nullptr : mode.getStringField(0);
    // SQLite answers with the mode now in force, so a refusal can show as another word without an
    // exception.
    if (now == nullptr || std::string(now) != "truncate") {
      QvrdoLogError(L"journal mode stays %s", Utf8ToWide(now != nullptr ? now : "?").c_str());
    }
  } catch (const CppSQLite3Exception& e) {
    QvrdoLogError(L"journal mode not set: %s", Utf8ToWide(e.errorMessage()).c_str());
  }
  return true;
}

}  // namespace mvrdo
