// A server as qvrdo passes it around: the session kind, the server's operating system and the
// server record (owned) whose class follows from those two.
#pragma once

#include "rdo/session_store/server_data.h"

// The session kind of a history entry.
enum ServerProtocol : int {
  kProtocolRdp = 1,   // CRdoServerData
  kProtocolVnc = 2,   // CRdoServerData for ostype 1, else CSshServerData; VNC in the extension
  kProtocolSsh = 4,   // CSshServerData
  kProtocolSsh2 = 8,  // CSshServerData, client started with " -2 "
};

class ServerHistoryEntry {
 public:
  ServerHistoryEntry() = default;
  // Copies make a record of their own (CreateRecord) and copy the source's record into it.
  ServerHistoryEntry(const ServerHistoryEntry& other);
  ServerHistoryEntry& operator=(const ServerHistoryEntry& other);
  // Moves hand the record over.
  ServerHistoryEntry(ServerHistoryEntry&& other) noexcept;
  ServerHistoryEntry& operator=(ServerHistoryEntry&& other) noexcept;
  ~ServerHistoryEntry();

  // Deletes the record (when there is one).
  void ReleaseRecord();
  // Makes a record of the class the protocol (and, for VNC, the ostype) calls for and stores
  // the protocol. A record already there is released first; ostype and id stay as they are.
  void CreateRecord(int protocol, int ostype);

  // The record's parts; null without a record or without that part.
  CBaseServerData* GetServerData() const;
  CRdoServerData* GetRdpData() const;
  CSshServerData* GetSshData() const;
  CVncServerData* GetVncData() const;

  // Whether the entry has a password to keep in the history (remember bit set and a password,
  // key pass phrase for key logins, or VNC password present).
  bool HasSavedPassword() const;
  // Remember bit set and an encrypted VNC password present.
  bool HasSavedVncPassword() const;
  // Option bits of the record's base part (ServerOption). Without a record or a base part the
  // setters do nothing and IsKeyLogin answers false.
  bool IsKeyLogin() const;  // log in with a key file
  void SetKeyLogin(bool on);
  void SetRememberPassword(bool on);  // the passwords are kept in the history
  void SetVncPasswordKept(bool on);   // the VNC password is kept when the row is updated
  // The protocol equals `protocol`, and the record has a base part whose outnet IP equals `ip`
  // exactly.
  bool Matches(int protocol, std::string ip) const;

  int ostype = 0;                 // 1 Windows, 2 Linux
  int protocol = 0;               // ServerProtocol
  IServerData* record = nullptr;  // owned
  int id = -1;                    // row id in t_servhist; -1: no row yet

 private:
  // Copies the source's record into ours part by part; with fallback, a missing protocol part
  // on either side falls back to the SSH part, then to the base part.
  void CopyRecordFrom(const ServerHistoryEntry& other, bool fallback);
};
