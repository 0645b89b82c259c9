// Server and per-protocol table operations until the server records are available.
#include "rdo/session_store/db_interface.h"

namespace mvrdo {
// Answers false without reading or changing its arguments, as do the operations below. The entry
// comes back with the record, protocol and id it had, so a caller must not take it for a row that
// was found.
bool DBInterface_Imple::GetServerByIp(const std::string&, ServerHistoryEntry&) { return false; }
// The vector is left exactly as passed, with entries already in it kept. False here means that
// nothing was read, which differs from a history that has no rows.
bool DBInterface_Imple::LoadServerHistory(std::vector<ServerHistoryEntry>&) { return false; }
// Nothing is written, so a new entry keeps id -1, the mark for having no row yet.
bool DBInterface_Imple::InsertServer(ServerHistoryEntry&) { return false; }
bool DBInterface_Imple::DeleteServer(const std::string&) { return false; }
bool DBInterface_Imple::UpdateServer(ServerHistoryEntry&) { return false; }
bool DBInterface_Imple::GetRdpData(const std::string&, ServerHistoryEntry&) { return false; }
bool DBInterface_Imple::LoadRdpHistory(std::vector<ServerHistoryEntry>&) { return false; }
bool DBInterface_Imple::InsertRdpData(ServerHistoryEntry&) { return false; }
bool DBInterface_Imple::DeleteRdpData(const std::string&) { return false; }
bool DBInterface_Imple::UpdateRdpData(ServerHistoryEntry&) { return false; }
// The text is taken by value, so the caller's string is copied or moved although no id is stored.
bool DBInterface_Imple::UpdateRdpId(std::string, int) { return false; }
bool DBInterface_Imple::GetSshData(const std::string&, ServerHistoryEntry&) { return false; }
bool DBInterface_Imple::LoadSshHistory(std::vector<ServerHistoryEntry>&) { return false; }
bool DBInterface_Imple::InsertSshData(ServerHistoryEntry&) { return false; }
bool DBInterface_Imple::DeleteSshData(const std::string&) { return false; }
bool DBInterface_Imple::UpdateSshData(ServerHistoryEntry&) { return false; }
bool DBInterface_Imple::UpdateSshId(std::string, int) { return false; }
bool DBInterface_Imple::GetVncData(const std::string&, ServerHistoryEntry&) { return false; }
bool DBInterface_Imple::LoadVncHistory(std::vector<ServerHistoryEntry>&) { return false; }
bool DBInterface_Imple::InsertVncData(ServerHistoryEntry&) { return false; }
bool DBInterface_Imple::DeleteVncData(const std::string&) { return false; }
bool DBInterface_Imple::UpdateVncData(ServerHistoryEntry&) { return false; }
bool DBInterface_Imple::UpdateVncId(std::string, int) { return false; }
}  // namespace mvrdo
