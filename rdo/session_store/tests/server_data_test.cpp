/*
 * Checks the in-memory server records: a base record, its RDP and SSH variants, and the VNC part
 * that each of them owns as an extension and that points back to its owner. QueryData is the way
 * from a record to its parts, by kind name. The tests follow a record through construction,
 * filling, Reset and the two ways of copying: CopyFrom takes runtime objects along, CopyData on a
 * record leaves the record's own in place. Counting COM objects and a fake VNC control make
 * reference counts and calls visible.
 */
#include "rdo/session_store/server_data.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <type_traits>

#include "rdo/session_store/tests/counted_com.h"

namespace {

// Deleting a derived record through a base pointer without a virtual destructor is undefined
// behaviour, so the build stops here instead.
static_assert(std::has_virtual_destructor_v<IServerData>,
              "records are deleted through IServerData");
// On 64-bit Windows a narrower field would cut off the upper half of a handle or pointer.
static_assert(sizeof(CSshServerData::client_window) == sizeof(void*) &&
                  sizeof(CSshServerData::client_process) == sizeof(void*) &&
                  sizeof(CSshServerData::client_control) == sizeof(void*),
              "handles and pointers are pointer-sized");

using session_store_testing::ComObjects;
using session_store_testing::Counted;

// Stands in for the on-screen control: it counts SetPos calls and keeps the last rectangle, so a
// test can tell a call with the same position from no call.
class FakeVncControl : public IVncControlPlacement {
 public:
  bool visible = true;
  RECT pos = {10, 20, 300, 400};
  int set_calls = 0;
  RECT last_set = {};
  bool IsVisible() const override { return visible; }
  RECT GetPos() const override { return pos; }
  void SetPos(RECT rc) override {
    ++set_calls;
    last_set = rc;
    pos = rc;
  }
};

// The cast relies on "VNCData" being answered by a CVncServerData or by null, and null stays null.
// After a record's Reset the result is null, so check it before use there.
CVncServerData* Vnc(IServerData* record) {
  return static_cast<CVncServerData*>(record->QueryData("VNCData"));
}

// The record's VNC parts: exactly one, owned by the record itself.
void ExpectOneVncPart(CBaseServerData& record) {
  // The assertions leave this helper, not the calling test. The owner check matters most after a
  // copy, where a part taken over as it was would still point to the source record.
  ASSERT_EQ(record.extensions.size(), 1u);
  CVncServerData* vnc = Vnc(&record);
  ASSERT_NE(vnc, nullptr);
  EXPECT_EQ(vnc, record.extensions[0].get());
  EXPECT_EQ(vnc->owner, &record);
}

// The record must still have its VNC part, because the pointer is used unchecked; call this before
// Reset, not after it. The small VNC numbers all differ, so a copy that mixes up two fields is
// noticed.
void FillBase(CBaseServerData& r, const std::string& ip) {
  r.port = 3389;
  r.acc = "administrator";
  r.SetPassword("base secret");
  r.options = kOptionRememberPassword | kOptionKeepVncPassword | 0x100;
  r.last_login_dtime = 1700000000;
  r.update_dtime = 1700000100;
  r.nick = "\xE6\xB5\x8B\xE8\xAF\x95 server";
  r.outnet_ip = ip;
  r.innet_ip = "10.0.0.5";
  CVncServerData* vnc = Vnc(&r);
  vnc->vnc_port = 5900;
  vnc->SetPassword("vnc secret");
  vnc->net_corsur_type = 1;
  vnc->local_corsur_type = 2;
  vnc->decode_type = 3;
  vnc->display_mark = 4;
  vnc->fun_mark = 5;
}

// Gives the SSH settings values that differ from their defaults, such as 60 against 30 for
// null_page_time and 3 against 1 for fun_mark, so a field missed by Reset or a copy shows up. The
// client handles are not set here; tests that need them do so themselves.
void FillSsh(CSshServerData& r) {
  FillBase(r, "203.0.113.7");
  r.key_path = "C:\\keys\\id_rsa";
  r.SetKeyPassword("key phrase");
  r.null_page_time = 60;
  r.net_type = 1;
  r.agent_type = 2;
  r.agent_ip = "198.51.100.1";
  r.agent_port = 1080;
  r.agent_acc = "proxy user";
  r.SetAgentPassword("proxy pass");
  r.telnet_mode = 1;
  r.rlogin_acc = "rlogin";
  r.com_name = "COM3";
  r.com_port = 3;
  r.com_baud_rate = 4;
  r.com_data_bit = 5;
  r.com_stop_bit = 6;
  r.com_parity = 7;
  r.com_flow_control = 8;
  r.display_mark = 9;
  r.fun_mark = 3;
}

// Shared by the construction, Reset and copy tests, so a new SSH field needs its default here and
// another value in FillSsh. Two numbers do not default to zero: null_page_time and fun_mark.
void ExpectSshDefaults(const CSshServerData& r) {
  EXPECT_EQ(r.key_path, "");
  EXPECT_EQ(r.key_pwd, "");
  EXPECT_EQ(r.null_page_time, 30);
  EXPECT_EQ(r.net_type, 0);
  EXPECT_EQ(r.agent_type, 0);
  EXPECT_EQ(r.agent_ip, "");
  EXPECT_EQ(r.agent_port, 0);
  EXPECT_EQ(r.agent_acc, "");
  EXPECT_EQ(r.agent_pwd, "");
  EXPECT_EQ(r.telnet_mode, 0);
  EXPECT_EQ(r.rlogin_acc, "");
  EXPECT_EQ(r.com_name, "");
  EXPECT_EQ(r.com_port + r.com_baud_rate + r.com_data_bit + r.com_stop_bit + r.com_parity +
                r.com_flow_control + r.display_mark,
            0);
  EXPECT_EQ(r.fun_mark, 1);
  EXPECT_EQ(r.client_window, nullptr);
  EXPECT_EQ(r.client_process, nullptr);
  EXPECT_EQ(r.client_control, nullptr);
}

TEST(ServerDataTest, QueryDataTable) {
  CBaseServerData base;
  CRdoServerData rdp;
  CSshServerData ssh;
  // A VNC part without an owner; it answers to its own kind name and to nothing else.
  CVncServerData lone(nullptr);
  IServerData* base_vnc = Vnc(&base);
  IServerData* rdp_vnc = Vnc(&rdp);
  IServerData* ssh_vnc = Vnc(&ssh);
  ASSERT_NE(base_vnc, nullptr);
  ASSERT_NE(rdp_vnc, nullptr);
  ASSERT_NE(ssh_vnc, nullptr);
  // Each row holds the pointer expected from each of the four objects for one kind name. Names
  // must match exactly: a missing letter, a trailing space, an extra letter or other case gives
  // null. An RDP record answers to "ServerData" as well as "RDOData", and passes "VNCData" on to
  // its part.
  struct Case {
    const char* kind;
    IServerData* base;
    IServerData* rdp;
    IServerData* ssh;
    IServerData* vnc;
  } cases[] = {
      {"ServerData", &base, &rdp, &ssh, nullptr},
      {"RDOData", nullptr, &rdp, nullptr, nullptr},
      {"SSHData", nullptr, nullptr, &ssh, nullptr},
      {"VNCData", base_vnc, rdp_vnc, ssh_vnc, &lone},
      {"ServerDat", nullptr, nullptr, nullptr, nullptr},
      {"ServerData ", nullptr, nullptr, nullptr, nullptr},
      {"RDODataX", nullptr, nullptr, nullptr, nullptr},
      {"vncdata", nullptr, nullptr, nullptr, nullptr},
      {"", nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(base.QueryData(c.kind), c.base);
    EXPECT_EQ(rdp.QueryData(c.kind), c.rdp);
    EXPECT_EQ(ssh.QueryData(c.kind), c.ssh);
    EXPECT_EQ(lone.QueryData(c.kind), c.vnc);
  }
  // An extension does not ask its owner.
  EXPECT_EQ(rdp_vnc->QueryData("RDOData"), nullptr);
  EXPECT_STREQ(base.GetKind(), "ServerData");
  EXPECT_STREQ(rdp.GetKind(), "RDOData");
  EXPECT_STREQ(ssh.GetKind(), "SSHData");
}

TEST(ServerDataTest, ConstructionDefaults) {
  CBaseServerData base;
  CRdoServerData rdp;
  CSshServerData ssh;
  ExpectOneVncPart(base);
  ExpectOneVncPart(rdp);
  ExpectOneVncPart(ssh);
  // The kind is a set of bits, and the VNC bit is present in all three because each is built with
  // a VNC part.
  EXPECT_EQ(base.kind, kKindVnc);
  EXPECT_EQ(rdp.kind, kKindRdp | kKindVnc);
  EXPECT_EQ(ssh.kind, kKindSsh | kKindVnc);
  EXPECT_EQ(rdp.retry_count, 3);
  EXPECT_EQ(rdp.rdp_client, nullptr);
  ExpectSshDefaults(ssh);
  EXPECT_EQ(Vnc(&ssh)->GetOwnerKind(), "SSHData");
}

TEST(ServerDataTest, DeletingThroughTheInterfaceReleasesTheWholeRecord) {
  // The pointers have the interface type, so leaving the scope destroys the records through the
  // virtual destructor, VNC parts included.
  std::unique_ptr<IServerData> records[] = {std::make_unique<CBaseServerData>(),
                                            std::make_unique<CRdoServerData>(),
                                            std::make_unique<CSshServerData>()};
  for (auto& r : records) ASSERT_NE(r->QueryData("VNCData"), nullptr);
  // Leak and double-free checks are the runtime's; this must simply not crash.
}

TEST(ServerDataTest, ResetRestoresClassDefaults) {
  ComObjects com;
  CRdoServerData rdp;
  FillBase(rdp, "192.0.2.1");
  rdp.retry_count = 7;
  rdp.grey_value = 2;
  rdp.SetTscAx(&com.tsc_ax);
  rdp.SetRdpClient(&com.client);
  rdp.SetEventSink(&com.sink);
  // Reset restores the defaults, lets go of the COM objects and removes the VNC part, but leaves
  // the kind bits, which therefore still name VNC.
  rdp.Reset();
  EXPECT_EQ(rdp.retry_count, 3);
  EXPECT_EQ(rdp.grey_value, 0);
  EXPECT_EQ(rdp.outnet_ip, "");
  EXPECT_EQ(rdp.pwd, "");
  EXPECT_EQ(rdp.kind, kKindRdp | kKindVnc);  // kind survives Reset
  EXPECT_EQ(rdp.QueryData("VNCData"), nullptr);
  EXPECT_EQ(rdp.tsc_ax, nullptr);
  // One reference is left, the test object's own; the record has given its reference back.
  EXPECT_EQ(com.tsc_ax.refs, 1u);
  EXPECT_EQ(com.client.refs, 1u);
  EXPECT_EQ(com.sink.refs, 1u);

  // A reused SSH record must not keep the previous server's key and proxy credentials.
  CSshServerData ssh;
  FillSsh(ssh);
  // The handle is just a number in a handle's type, never a real window; the test needs a non-null
  // value for Reset to clear.
  ssh.client_window = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
  ssh.Reset();
  ExpectSshDefaults(ssh);
  EXPECT_EQ(ssh.QueryData("VNCData"), nullptr);

  CVncServerData* vnc = Vnc(&rdp);
  EXPECT_EQ(vnc, nullptr);
  CBaseServerData base;
  FillBase(base, "192.0.2.2");
  FakeVncControl control;
  vnc = Vnc(&base);
  vnc->control = &control;
  // Resetting the VNC part alone is different from resetting its record: the part stays attached
  // and keeps its owner, while its settings and control pointer are cleared.
  vnc->Reset();
  EXPECT_EQ(vnc->control, nullptr);
  EXPECT_EQ(vnc->vnc_pwd, "");
  EXPECT_EQ(vnc->vnc_port + vnc->net_corsur_type + vnc->local_corsur_type + vnc->decode_type +
                vnc->display_mark + vnc->fun_mark,
            0);
  EXPECT_EQ(vnc->owner, &base);
}

TEST(ServerDataTest, PasswordsStayEncrypted) {
  CSshServerData r;
  // An empty password is stored as empty text, not as the cipher of an empty string.
  r.SetPassword("");
  EXPECT_EQ(r.pwd, "");
  EXPECT_EQ(r.GetPassword(), "");

  // Cipher text made with `openssl enc -aes-256-cbc` under the release key and IV.
  r.SetPassword("P@ssw0rd!");
  // The nine characters are padded to one 16-byte block, which is 24 Base64 characters. Key and IV
  // are fixed, so the same password gives the same cipher text each time, as the VNC part shows
  // below.
  EXPECT_EQ(r.GetEncryptedPassword(), "SRA9QkSIxvmKQPdSDQnQNL==");
  EXPECT_EQ(r.GetPassword(), "P@ssw0rd!");
  // The encrypted setters take cipher text as it is, without encrypting it again, so a saved value
  // can be put straight back and read in clear.
  r.SetEncryptedPassword("EEcouFzSAl5JAw7KGnJZNf==");
  EXPECT_EQ(r.GetPassword(), "\xE5\xAF\x86\xE7\xA0\x81Pass123");

  r.SetKeyPassword("key phrase");
  r.SetAgentPassword("proxy pass");
  EXPECT_NE(r.GetEncryptedKeyPassword(), "key phrase");
  EXPECT_NE(r.GetEncryptedAgentPassword(), "proxy pass");
  EXPECT_EQ(r.GetKeyPassword(), "key phrase");
  EXPECT_EQ(r.GetAgentPassword(), "proxy pass");
  r.SetEncryptedKeyPassword("SRA9QkSIxvmKQPdSDQnQNL==");
  EXPECT_EQ(r.GetKeyPassword(), "P@ssw0rd!");

  CVncServerData* vnc = Vnc(&r);
  vnc->SetPassword("P@ssw0rd!");
  EXPECT_EQ(vnc->GetEncryptedPassword(), "SRA9QkSIxvmKQPdSDQnQNL==");
  EXPECT_EQ(vnc->GetPassword(), "P@ssw0rd!");

  // A VNC part needs its owner for the cipher work. Without one, reading gives empty text, and
  // setting a password leaves the field empty rather than holding the clear text.
  CVncServerData lone(nullptr);
  lone.SetEncryptedPassword("SRA9QkSIxvmKQPdSDQnQNL==");
  EXPECT_EQ(lone.GetPassword(), "");
  lone.SetPassword("P@ssw0rd!");
  EXPECT_EQ(lone.vnc_pwd, "");
}

TEST(ServerDataTest, Addresses) {
  CRdoServerData r;
  // The colon and port are written even when no address is set.
  EXPECT_EQ(r.GetAddress(), ":0");
  r.SetIp("192.0.2.10");
  r.port = 3389;
  EXPECT_EQ(r.GetAddress(), "192.0.2.10:3389");
  // Written as a subtraction because 2147483648 does not fit in an int before the minus sign is
  // applied.
  r.port = -2147483647 - 1;
  EXPECT_EQ(r.GetAddress(), "192.0.2.10:-2147483648");
  CVncServerData* vnc = Vnc(&r);
  vnc->vnc_port = 5901;
  // The VNC part joins the owner's address with its own port, 5901, not the owner's.
  EXPECT_EQ(vnc->GetAddress(), "192.0.2.10:5901");
  CVncServerData lone(nullptr);
  lone.vnc_port = 5900;
  EXPECT_EQ(lone.GetAddress(), ":5900");
}

TEST(ServerDataTest, VncForwardersActOnTheOwner) {
  CRdoServerData r;
  CVncServerData* vnc = Vnc(&r);
  // These setters write through to the owning record, so the VNC part holds no second copy of
  // nick, address or account that could drift apart. SetOwnerPort and SetOwnerPassword are
  // separate from the part's own port and password.
  vnc->SetNick("nick");
  vnc->SetIp("192.0.2.20");
  vnc->SetAccount("acc");
  vnc->SetOwnerPort(3390);
  vnc->SetOwnerPassword("owner secret");
  EXPECT_EQ(r.nick, "nick");
  EXPECT_EQ(r.outnet_ip, "192.0.2.20");
  EXPECT_EQ(r.acc, "acc");
  EXPECT_EQ(r.port, 3390);
  EXPECT_EQ(r.GetPassword(), "owner secret");
  EXPECT_EQ(vnc->GetNick(), "nick");
  EXPECT_EQ(vnc->GetIp(), "192.0.2.20");
  EXPECT_EQ(vnc->GetAccount(), "acc");
  EXPECT_EQ(vnc->GetOwnerPort(), 3390);
  EXPECT_EQ(vnc->GetOwnerKind(), "RDOData");
  EXPECT_FALSE(vnc->IsPasswordRemembered());
  EXPECT_FALSE(vnc->IsVncPasswordKept());
  // The two options are set one at a time to show that each getter tests its own bit.
  r.options = kOptionRememberPassword;
  EXPECT_TRUE(vnc->IsPasswordRemembered());
  EXPECT_FALSE(vnc->IsVncPasswordKept());
  r.options = kOptionKeepVncPassword;
  EXPECT_FALSE(vnc->IsPasswordRemembered());
  EXPECT_TRUE(vnc->IsVncPasswordKept());

  // Without an owner the setters do nothing and the getters give empty text, 0 or false, so
  // callers need not check for an owner first.
  CVncServerData lone(nullptr);
  lone.SetNick("x");
  lone.SetOwnerPort(1);
  lone.SetOwnerPassword("x");
  EXPECT_EQ(lone.GetNick(), "");
  EXPECT_EQ(lone.GetIp(), "");
  EXPECT_EQ(lone.GetAccount(), "");
  EXPECT_EQ(lone.GetOwnerPort(), 0);
  EXPECT_EQ(lone.GetOwnerKind(), "");
  EXPECT_FALSE(lone.IsPasswordRemembered());
}

TEST(ServerDataTest, RefreshControlPosSetsTheSamePlaceWhenVisible) {
  CBaseServerData r;
  CVncServerData* vnc = Vnc(&r);
  vnc->RefreshControlPos();  // no control: nothing happens
  FakeVncControl control;
  vnc->control = &control;
  vnc->RefreshControlPos();
  // The control gets its current rectangle handed back: 10 and 400 are the left and bottom edges
  // it started with.
  EXPECT_EQ(control.set_calls, 1);
  EXPECT_TRUE(EqualRect(&control.last_set, &control.pos));
  EXPECT_EQ(control.last_set.left, 10);
  EXPECT_EQ(control.last_set.bottom, 400);
  // A hidden control is left alone, so the count stays at 1.
  control.visible = false;
  vnc->RefreshControlPos();
  EXPECT_EQ(control.set_calls, 1);
}

TEST(ServerDataTest, ComPointerReferences) {
  ComObjects com;
  CRdoServerData r;
  r.SetTscAx(&com.tsc_ax);
  // An object starts with one reference, held by the test; the record adds its own, which makes 2.
  EXPECT_EQ(com.tsc_ax.refs, 2u);
  r.SetTscAx(&com.tsc_ax);  // the same pointer again: still one reference of the record's
  EXPECT_EQ(com.tsc_ax.refs, 2u);

  // The getter adds a reference for the caller, here from 2 to 3, and the caller must release it.
  // Forgetting that keeps the object alive after the record has let go.
  IMsTscAx* got = r.GetTscAx();
  EXPECT_EQ(got, &com.tsc_ax);
  EXPECT_EQ(com.tsc_ax.refs, 3u);
  got->Release();

  Counted<IMsTscAx> other;
  // Replacing the pointer releases the old object and takes a reference on the new one.
  r.SetTscAx(&other);
  EXPECT_EQ(com.tsc_ax.refs, 1u);
  EXPECT_EQ(other.refs, 2u);
  // other is declared after the record and so is destroyed before it; the record has to drop the
  // pointer first.
  r.SetTscAx(nullptr);
  EXPECT_EQ(other.refs, 1u);
  EXPECT_EQ(r.GetTscAx(), nullptr);

  r.SetRdpClient(&com.client);
  r.SetEventSink(&com.sink);
  EXPECT_EQ(com.client.refs, 2u);
  EXPECT_EQ(com.sink.refs, 2u);
  CMstscaxEvent* sink = r.GetEventSink();
  EXPECT_EQ(com.sink.refs, 3u);
  sink->Release();
  IMsRdpClient* client = r.GetRdpClient();
  EXPECT_EQ(com.client.refs, 3u);
  client->Release();
  r.Reset();
  EXPECT_EQ(com.client.refs, 1u);
  EXPECT_EQ(com.sink.refs, 1u);
}

TEST(ServerDataTest, CopyFromRdpSharesRuntimeObjectsWithOneMoreReference) {
  ComObjects com;
  FakeVncControl control;
  CRdoServerData source;
  FillBase(source, "192.0.2.30");
  source.resolution_width = 80;
  source.resolution_height = 80;
  source.grey_value = 1;
  source.combination_key_mode = 2;
  source.retry_count = 5;
  source.display_mark = 6;
  source.fun_mark = 7;
  // The cast address serves as a recognisable value to compare; the test does not use it as a
  // CActiveXUI.
  source.ax_control = reinterpret_cast<CActiveXUI*>(&control);
  source.SetRdpClient(&com.client);
  source.SetTscAx(&com.tsc_ax);
  source.SetEventSink(&com.sink);
  Vnc(&source)->control = &control;

  Counted<IMsTscAx> old;
  CRdoServerData target;
  target.SetTscAx(&old);
  ASSERT_TRUE(target.CopyFrom(&source));
  EXPECT_EQ(old.refs, 1u);  // the target's previous object was let go
  // Three references: the test's, the source's and the target's.
  EXPECT_EQ(com.client.refs, 3u);
  EXPECT_EQ(com.tsc_ax.refs, 3u);
  EXPECT_EQ(com.sink.refs, 3u);
  EXPECT_EQ(target.tsc_ax, &com.tsc_ax);
  EXPECT_EQ(target.ax_control, source.ax_control);
  EXPECT_EQ(target.retry_count, 5);
  EXPECT_EQ(target.fun_mark, 7);
  EXPECT_EQ(target.outnet_ip, "192.0.2.30");
  EXPECT_EQ(target.pwd, source.pwd);
  EXPECT_EQ(target.options, source.options);
  EXPECT_EQ(target.update_dtime, 1700000100);
  ExpectOneVncPart(target);
  CVncServerData* vnc = Vnc(&target);
  // The VNC part is a new object owned by the target, but its control pointer is shared with the
  // source's part.
  EXPECT_NE(vnc, Vnc(&source));
  EXPECT_EQ(vnc->control, &control);
  EXPECT_EQ(vnc->vnc_port, 5900);
  EXPECT_EQ(vnc->fun_mark, 5);
  EXPECT_EQ(vnc->GetPassword(), "vnc secret");

  // A copy made with the copy constructor or assignment holds references of its own too.
  {
    CRdoServerData copy(source);
    ExpectOneVncPart(copy);
    EXPECT_EQ(com.tsc_ax.refs, 4u);
    CRdoServerData assigned;
    assigned = source;
    ExpectOneVncPart(assigned);
    EXPECT_EQ(com.tsc_ax.refs, 5u);
    // Both copies give their references back, which takes the count from 5 to 3 again.
    copy.Reset();
    assigned.Reset();
  }
  EXPECT_EQ(com.tsc_ax.refs, 3u);
  target.Reset();
  source.Reset();
  EXPECT_EQ(com.tsc_ax.refs, 1u);
  EXPECT_EQ(com.client.refs, 1u);
  EXPECT_EQ(com.sink.refs, 1u);
}

TEST(ServerDataTest, CopyFromAcrossClasses) {
  CSshServerData ssh;
  FillSsh(ssh);
  ssh.client_process = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x88));

  // Into SSH: everything, runtime values included.
  CSshServerData ssh_copy;
  ASSERT_TRUE(ssh_copy.CopyFrom(&ssh));
  EXPECT_EQ(ssh_copy.key_path, ssh.key_path);
  EXPECT_EQ(ssh_copy.GetAgentPassword(), "proxy pass");
  EXPECT_EQ(ssh_copy.com_flow_control, 8);
  EXPECT_EQ(ssh_copy.fun_mark, 3);
  EXPECT_EQ(ssh_copy.client_process, ssh.client_process);
  ExpectOneVncPart(ssh_copy);

  // Into RDP: base part only; the RDP part is back to its defaults; kind comes along.
  CRdoServerData rdp;
  rdp.retry_count = 9;
  // The kind is copied along with the base part, so this object is still a CRdoServerData while
  // its kind bits say SSH. Do not derive the class from kind after a copy across classes.
  ASSERT_TRUE(rdp.CopyFrom(&ssh));
  EXPECT_EQ(rdp.outnet_ip, "203.0.113.7");
  EXPECT_EQ(rdp.retry_count, 3);
  EXPECT_EQ(rdp.kind, kKindSsh | kKindVnc);
  ExpectOneVncPart(rdp);

  // An SSH record filled from an RDP one does not keep the previous server's SSH settings.
  ASSERT_TRUE(ssh_copy.CopyFrom(&rdp));
  // The source has no SSH part to copy, so the old settings have to be cleared, not kept.
  ExpectSshDefaults(ssh_copy);
  EXPECT_EQ(ssh_copy.outnet_ip, "203.0.113.7");

  // Into a base record from a VNC part alone: refused, nothing changes.
  CBaseServerData base;
  FillBase(base, "192.0.2.40");
  // A VNC part does not answer to "ServerData", so there is no base part to take.
  EXPECT_FALSE(base.CopyFrom(Vnc(&ssh)));
  EXPECT_FALSE(base.CopyFrom(nullptr));
  EXPECT_EQ(base.outnet_ip, "192.0.2.40");
  ExpectOneVncPart(base);
  // RDP and SSH take any non-null source; a VNC part alone leaves them as they were.
  EXPECT_FALSE(rdp.CopyFrom(nullptr));
  // True does not mean that something was copied: this source is accepted and yet the record keeps
  // its address.
  EXPECT_TRUE(rdp.CopyFrom(Vnc(&base)));
  EXPECT_EQ(rdp.outnet_ip, "203.0.113.7");

  // The VNC part takes from anything that has one, and keeps its owner.
  CVncServerData* vnc = Vnc(&base);
  EXPECT_TRUE(vnc->CopyFrom(&ssh));
  EXPECT_EQ(vnc->owner, &base);
  EXPECT_EQ(vnc->vnc_port, 5900);
  EXPECT_FALSE(vnc->CopyFrom(nullptr));
  CBaseServerData after_reset;
  after_reset.Reset();
  // A reset record has no VNC part to copy from, so the call fails and the earlier values stay.
  EXPECT_FALSE(vnc->CopyFrom(&after_reset));
  EXPECT_EQ(vnc->vnc_port, 5900);
}

TEST(ServerDataTest, CopyingOntoItselfKeepsTheRecord) {
  CSshServerData ssh;
  FillSsh(ssh);
  // Copying starts by clearing or replacing parts of the target, which would destroy the data if
  // source and target were not recognised as the same record.
  EXPECT_TRUE(ssh.CopyFrom(&ssh));
  ssh.CopyData(&ssh);
  CSshServerData& alias = ssh;
  ssh = alias;
  EXPECT_EQ(ssh.outnet_ip, "203.0.113.7");
  EXPECT_EQ(ssh.key_path, "C:\\keys\\id_rsa");
  EXPECT_EQ(ssh.GetPassword(), "base secret");
  ExpectOneVncPart(ssh);
  CVncServerData* vnc = Vnc(&ssh);
  // Given its own record, the VNC part finds itself as the source.
  EXPECT_TRUE(vnc->CopyFrom(&ssh));  // the record's own VNC part
  EXPECT_EQ(vnc->vnc_port, 5900);
  EXPECT_EQ(vnc->GetPassword(), "vnc secret");
}

TEST(ServerDataTest, CopyDataCopiesStoredSettingsOnly) {
  ComObjects com;
  FakeVncControl source_control, own_control;
  CRdoServerData source;
  FillBase(source, "192.0.2.50");
  source.retry_count = 5;
  source.grey_value = 4;
  source.SetTscAx(&com.tsc_ax);
  Vnc(&source)->control = &source_control;

  CRdoServerData target;
  Counted<IMsTscAx> own;
  target.SetTscAx(&own);
  target.ax_control = reinterpret_cast<CActiveXUI*>(&own_control);
  // Unlike CopyFrom, this must not touch the target's COM pointer or ax_control.
  target.CopyData(&source);
  EXPECT_EQ(target.outnet_ip, "192.0.2.50");
  EXPECT_EQ(target.GetPassword(), "base secret");
  EXPECT_EQ(target.retry_count, 5);
  EXPECT_EQ(target.grey_value, 4);
  EXPECT_EQ(target.tsc_ax, &own);  // runtime values stay
  EXPECT_EQ(target.ax_control, reinterpret_cast<CActiveXUI*>(&own_control));
  // Two references, the test's and the source's; the target has taken none.
  EXPECT_EQ(com.tsc_ax.refs, 2u);
  ExpectOneVncPart(target);
  // The VNC part is copied whole (with CopyFrom), its control included.
  EXPECT_EQ(Vnc(&target)->control, &source_control);
  EXPECT_EQ(Vnc(&target)->GetPassword(), "vnc secret");

  // A record without a VNC part gets one back.
  CSshServerData ssh_source;
  FillSsh(ssh_source);
  CSshServerData ssh;
  ssh.client_window = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x99));
  ssh.Reset();
  // Set again because Reset has just cleared it; the value must survive CopyData.
  ssh.client_window = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x99));
  ASSERT_EQ(ssh.QueryData("VNCData"), nullptr);
  ssh.CopyData(&ssh_source);
  ExpectOneVncPart(ssh);
  EXPECT_EQ(ssh.key_path, "C:\\keys\\id_rsa");
  EXPECT_EQ(ssh.GetKeyPassword(), "key phrase");
  EXPECT_EQ(ssh.fun_mark, 3);
  EXPECT_EQ(ssh.client_window, reinterpret_cast<HWND>(static_cast<INT_PTR>(0x99)));

  // The VNC part's own CopyData leaves its control.
  CVncServerData* vnc = Vnc(&ssh);
  vnc->control = &own_control;
  // The source's part has a different control, so keeping own_control shows that just the settings
  // were taken. CopyFrom would have replaced it.
  vnc->CopyData(&source);
  EXPECT_EQ(vnc->control, &own_control);
  EXPECT_EQ(vnc->vnc_port, 5900);

  // A null source changes nothing.
  target.CopyData(nullptr);
  EXPECT_EQ(target.outnet_ip, "192.0.2.50");
  // own is destroyed before target, being declared later, so the target must give up its pointer
  // here.
  target.Reset();
  source.Reset();
  EXPECT_EQ(com.tsc_ax.refs, 1u);
  EXPECT_EQ(own.refs, 1u);
}

TEST(ServerDataTest, StampTimesStoresTheCurrentTimeInBoth) {
  CBaseServerData r;
  // Clock readings before and after enclose the stamp, so the test needs no tolerance. Both fields
  // must hold the same value.
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  r.StampTimes();
  const int64_t after = static_cast<int64_t>(std::time(nullptr));
  EXPECT_GE(r.last_login_dtime, before);
  EXPECT_LE(r.last_login_dtime, after);
  EXPECT_EQ(r.update_dtime, r.last_login_dtime);
  EXPECT_GT(r.update_dtime, 1600000000);  // seconds since 1970, not a local-time offset
}

}  // namespace
