// Server records: what qvrdo knows about one remote server.
//
// A record is an IServerData. Its parts are reached by kind, never by cast: QueryData with
// "ServerData" gives the base part, "RDOData"/"SSHData" the protocol part, "VNCData" the VNC
// extension that every record owns. Records are destroyed through IServerData's virtual
// destructor. All texts are UTF-8. Passwords are kept exactly as stored (Base64 of the
// AES-256-CBC cipher text) and decrypted only when asked for.
//
// Records have no locking: one thread at a time uses a record.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rdpclient/rdp_interfaces.h"

// UI kit controls the records point at (runtime only, never owned).
class CActiveXUI;
class CChildWndContainerUI;

class CBaseServerData;

class IServerData {
 public:
  // The part of this record that answers to `kind` (compared whole), or null.
  virtual IServerData* QueryData(std::string kind) = 0;
  // Full copy, runtime values included, after a Reset. False for a null source or one without
  // the part this class copies from.
  virtual bool CopyFrom(IServerData* source) = 0;
  // Back to the defaults of the class.
  virtual void Reset() = 0;
  // Copy of the stored settings only, without Reset; a null source changes nothing.
  virtual void CopyData(IServerData* source) = 0;
  // Last in the table, after the four operations above.
  virtual ~IServerData() = default;
};

// Bits of CBaseServerData::options.
enum ServerOption : int {
  kOptionRememberPassword = 0x01,
  kOptionShareDisks = 0x02,
  kOptionSshKeyLogin = 0x08,
  kOptionKeepVncPassword = 0x10,
};

// Bits of CBaseServerData::kind.
enum ServerKindBit : uint8_t {
  kKindRdp = 0x01,
  kKindSsh = 0x02,
  kKindVnc = 0x04,
};

// What the VNC extension needs of the VNC tab's viewer control: the control implements this.
class IVncControlPlacement {
 public:
  virtual bool IsVisible() const = 0;
  virtual RECT GetPos() const = 0;
  virtual void SetPos(RECT pos) = 0;

 protected:
  ~IVncControlPlacement() = default;
};

// The VNC extension of a record.
class CVncServerData : public IServerData {
 public:
  // `owner`: the record whose VNC part this is (borrowed; may be null).
  explicit CVncServerData(CBaseServerData* owner);
  ~CVncServerData() override = default;
  // An extension belongs to its record; records copy it with CopyFrom.
  CVncServerData(const CVncServerData&) = delete;
  CVncServerData& operator=(const CVncServerData&) = delete;

  IServerData* QueryData(std::string kind_name) override;
  bool CopyFrom(IServerData* source) override;
  void Reset() override;
  void CopyData(IServerData* source) override;

  // vnc_pwd decrypted; empty without an owner.
  std::string GetPassword();
  // vnc_pwd := the encrypted text; empty without an owner.
  void SetPassword(std::string plain);
  std::string GetEncryptedPassword();
  void SetEncryptedPassword(std::string encrypted);
  // The owner's address, ":" and vnc_port.
  std::string GetAddress();

  // Forwarders to the owner's base part; without an owner getters give empty texts or 0 and
  // setters do nothing.
  std::string GetOwnerKind();
  int GetOwnerPort();
  void SetOwnerPort(int port);
  std::string GetNick();
  std::string GetIp();
  std::string GetAccount();
  void SetNick(std::string nick);
  void SetIp(std::string ip);
  void SetAccount(std::string account);
  void SetOwnerPassword(std::string plain);
  bool IsPasswordRemembered();
  bool IsVncPasswordKept();

  // Moves the viewer window to the control's place again when the control is set and visible.
  void RefreshControlPos();

  int vnc_port = 0;
  std::string vnc_pwd;  // encrypted
  int net_corsur_type = 0;
  int local_corsur_type = 0;
  int decode_type = 0;
  int display_mark = 0;
  int fun_mark = 0;
  CBaseServerData* owner = nullptr;         // borrowed
  IVncControlPlacement* control = nullptr;  // runtime, borrowed: the VNC tab's viewer control

 private:
  // The stored settings, shared by CopyFrom and CopyData.
  void CopyVncSettings(const CVncServerData& source);
};

// The part every record shares.
class CBaseServerData : public IServerData {
 public:
  CBaseServerData();
  // Copies through CopyFrom: the copy gets its own VNC extension.
  CBaseServerData(const CBaseServerData& other);
  CBaseServerData& operator=(const CBaseServerData& other);
  ~CBaseServerData() override;

  IServerData* QueryData(std::string kind_name) override;
  bool CopyFrom(IServerData* source) override;
  void Reset() override;
  void CopyData(IServerData* source) override;
  virtual const char* GetKind() const;

  std::string GetNick();
  std::string GetIp();
  std::string GetInnerIp();
  std::string GetAccount();
  void SetNick(std::string nick);
  void SetIp(std::string ip);
  void SetAccount(std::string account);
  // pwd decrypted; empty when pwd is empty or does not decrypt.
  std::string GetPassword();
  std::string GetEncryptedPassword();
  // pwd := the encrypted text (empty for an empty text or one over the size limit).
  void SetPassword(std::string plain);
  void SetEncryptedPassword(std::string encrypted);
  // outnet_ip, ":" and port.
  std::string GetAddress();
  // last_login_dtime and update_dtime := now (seconds since 1970-01-01 UTC).
  void StampTimes();

  // With the built-in stored-password key (crypto_settings.h). Empty text gives empty text;
  // a text that does not decrypt, or a plain text over kMaxStoredPlainBytes, gives empty text.
  static std::string DecryptPassword(const std::string& encrypted);
  static std::string EncryptPassword(const std::string& plain);

  int port = 0;
  std::string acc;
  std::string pwd;          // encrypted
  int options = 0;          // ServerOption bits; the whole word is stored
  uint8_t kind = kKindVnc;  // ServerKindBit bits
  int64_t last_login_dtime = 0;
  int64_t update_dtime = 0;
  std::string nick;
  std::string outnet_ip;  // the record's key in the history tables
  std::string innet_ip;
  std::vector<std::unique_ptr<IServerData>> extensions;  // owned; one CVncServerData

 protected:
  void AddVncExtension();
};

// An RDP server.
class CRdoServerData : public CBaseServerData {
 public:
  CRdoServerData();
  CRdoServerData(const CRdoServerData& other);
  CRdoServerData& operator=(const CRdoServerData& other);
  // The COM references are not released here: the session tab code releases them (Reset).
  ~CRdoServerData() override = default;

  IServerData* QueryData(std::string kind_name) override;
  bool CopyFrom(IServerData* source) override;
  void Reset() override;
  void CopyData(IServerData* source) override;
  const char* GetKind() const override;

  // Each getter returns the pointer with a reference added for the caller (null stays null).
  IMsRdpClient* GetRdpClient();
  IMsTscAx* GetTscAx();
  CMstscaxEvent* GetEventSink();
  // Each setter takes a reference of the record's own on a new pointer and releases the old
  // one; the caller's reference is left to the caller.
  void SetRdpClient(IMsRdpClient* client);
  void SetTscAx(IMsTscAx* tsc_ax);
  void SetEventSink(CMstscaxEvent* sink);

  int resolution_width = 0;  // display scale in percent
  int resolution_height = 0;
  int grey_value = 0;
  int combination_key_mode = 0;
  int retry_count = 3;
  int display_mark = 0;
  int fun_mark = 0;
  CActiveXUI* ax_control = nullptr;     // runtime, borrowed
  IMsRdpClient* rdp_client = nullptr;   // runtime, one reference held
  IMsTscAx* tsc_ax = nullptr;           // runtime, one reference held
  CMstscaxEvent* event_sink = nullptr;  // runtime, one reference held

 private:
  void ResetRdp();
  // The stored settings, shared by CopyFrom and CopyData (not the runtime values).
  void CopyRdpSettings(const CRdoServerData& source);
};

// An SSH server; also carries the proxy, Telnet, Rlogin and serial-line settings.
class CSshServerData : public CBaseServerData {
 public:
  CSshServerData();
  CSshServerData(const CSshServerData& other);
  CSshServerData& operator=(const CSshServerData& other);
  ~CSshServerData() override = default;

  IServerData* QueryData(std::string kind_name) override;
  bool CopyFrom(IServerData* source) override;
  void Reset() override;
  void CopyData(IServerData* source) override;
  const char* GetKind() const override;

  std::string GetKeyPath();
  void SetKeyPath(std::string path);
  std::string GetAgentIp();
  void SetAgentIp(std::string ip);
  std::string GetAgentAccount();
  void SetAgentAccount(std::string account);
  std::string GetRloginAccount();
  void SetRloginAccount(std::string account);
  std::string GetComName();
  void SetComName(std::string name);
  std::string GetKeyPassword();
  void SetKeyPassword(std::string plain);
  std::string GetAgentPassword();
  void SetAgentPassword(std::string plain);
  std::string GetEncryptedKeyPassword();
  void SetEncryptedKeyPassword(std::string encrypted);
  std::string GetEncryptedAgentPassword();
  void SetEncryptedAgentPassword(std::string encrypted);

  std::string key_path;
  std::string key_pwd;  // encrypted
  int null_page_time = 30;
  int net_type = 0;
  int agent_type = 0;
  std::string agent_ip;
  int agent_port = 0;
  std::string agent_acc;
  std::string agent_pwd;  // encrypted
  int telnet_mode = 0;
  std::string rlogin_acc;
  std::string com_name;
  int com_port = 0;
  int com_baud_rate = 0;
  int com_data_bit = 0;
  int com_stop_bit = 0;
  int com_parity = 0;
  int com_flow_control = 0;
  int display_mark = 0;
  int fun_mark = 1;                                // bit 0 TCP keep-alive, bit 1 proxy in use
  HWND client_window = nullptr;                    // runtime: the SSH client's window
  HANDLE client_process = nullptr;                 // runtime: its process, not owned here
  CChildWndContainerUI* client_control = nullptr;  // runtime, borrowed

 private:
  void ResetSsh();
  void CopySshSettings(const CSshServerData& source);
};
