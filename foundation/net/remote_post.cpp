/*
 * Delivers log records to a remote sink, one HTTP form POST per payload. PostRemoteLogGroup splits
 * the destination URL and creates one CTcpClient for the group; for a payload it collects the
 * header lines, sends them with SendHead, sends the body with Send and waits for an answer with
 * Receive. The first Send opens the connection, and later ones reuse it while it stays open. The
 * time-out and stop callback passed to the client govern its connect and read waits.
 */
#include "foundation/net/remote_post.h"

#include <rpc.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "foundation/crypto/openssl_util.h"
#include "foundation/net/request_signer.h"

namespace quenta::net {

bool ParseDestUrl(const std::string& url, std::string& hostOut, std::string& pathOut,
                  int& portOut) {
  if (url.size() < 4) return false;
  std::string rest = url;
  size_t scheme = rest.find("://");
  if (scheme != std::string::npos) {
    rest = rest.substr(scheme + 3);
    if (rest.empty()) return false;
  }
  std::string host, path;
  size_t slash = rest.find('/');
  if (slash == std::string::npos) {
    host = rest;
  } else if (slash == 0) {
    return false;
  } else {
    host = rest.substr(0, slash);
    if (slash + 1 < rest.size()) path = rest.substr(slash);
  }
  int port = 80;
  // The path is already cut off, so a colon inside it cannot be taken for a port.
  size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    // Digits only and a real port: "8080abc" or 70000 must not turn into some other port.
    std::string number = host.substr(colon + 1);
    // Five digits at most keep atoi within int; the range check after it then rejects 0 and 65536
    // to 99999.
    if (number.empty() || number.size() > 5 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    port = atoi(number.c_str());
    if (port < 1 || port > 65535) return false;
    host = host.substr(0, colon);
  }
  if (path.empty()) path = "/";
  hostOut = host;
  pathOut = path;
  portOut = port;
  return true;
}

// Base64 lets arbitrary bytes, zeros included, travel as text. Its "+", "/" and "=" have a meaning
// of their own in a form, so the result still has to go through FormUrlEncode.
std::string LogBase64Encode(const std::string& bytes) {
  std::string text;
  quenta::crypto::Base64Encode(bytes.data(), bytes.size(), &text);
  return text;
}

std::string FormUrlEncode(const std::string& text) { return PercentEncode(text, true); }

std::string GetMacMachineId() {
  UUID uuid;
  RPC_STATUS status = UuidCreateSequential(&uuid);
  if (status != RPC_S_OK) return {};  // includes RPC_S_UUID_LOCAL_ONLY: no network address
  // The last six bytes of a sequential UUID hold the network address; the two bytes of Data4
  // before them belong to the clock sequence.
  const unsigned char* node = uuid.Data4 + 2;
  char text[32];
  snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", node[0], node[1], node[2], node[3],
           node[4], node[5]);
  return text;
}

std::string GetRemoteLogMachineId() {
  static std::mutex lock;
  static std::string id;
  std::lock_guard<std::mutex> hold(lock);
  // A failed lookup leaves id empty and is tried again on the next call; a found id stays for the
  // life of the process.
  if (id.empty()) id = GetMacMachineId();
  return id;
}

CTcpClient::CTcpClient(const std::string& host, int port, int timeoutMs, StopRequested stop)
    : host_(host), port_(port), timeoutMs_(timeoutMs), stop_(std::move(stop)) {
  WSADATA data;
  // Winsock counts its startups, so the destructor calls WSACleanup only if this one succeeded.
  winsockReady_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CTcpClient::~CTcpClient() {
  // The socket must be closed while Winsock is still up; left to the member's own destructor, it
  // would be closed after WSACleanup.
  Close();
  if (winsockReady_) WSACleanup();
}

bool CTcpClient::ResolveHost(const std::string& name, in_addr& address) {
  // A dotted IPv4 address needs no name lookup. Other names are resolved to IPv4 only, as Connect
  // fills a sockaddr_in, and the first result is taken.
  if (inet_pton(AF_INET, name.c_str(), &address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

bool CTcpClient::Connect() {
  Close();
  if (!winsockReady_) return false;
  in_addr address{};
  if (!ResolveHost(host_, address)) return false;
  // The socket stays local until the connect has succeeded, so an early return closes it and
  // socket_ is not set to an unconnected one.
  ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(port_));
  target.sin_addr = address;
  // A dead sink costs at most the time-out.
  const DWORD timeout = static_cast<DWORD>(timeoutMs_);
  if (!ConnectWithTimeout(s.get(), reinterpret_cast<sockaddr*>(&target), sizeof(target), timeout,
                          stop_)
           .connected())
    return false;
  // The connect limit is applied to later calls too; without it a send to a sink that stops
  // reading could block indefinitely.
  setsockopt(s.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof(timeout));
  setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof(timeout));
  socket_ = std::move(s);
  return true;
}

void CTcpClient::Close() { socket_.reset(); }

// Opens the connection if there is none, then repeats send because it may take just part of the
// bytes. After a failure the socket is closed, so the next call starts with a new connect.
bool CTcpClient::Send(const char* bytes, int length) {
  if (!socket_ && !Connect()) return false;
  while (length > 0) {
    int sent = send(socket_.get(), bytes, length, 0);
    if (sent <= 0) {  // an error or a time-out: never loop on a broken socket
      Close();
      return false;
    }
    bytes += sent;
    length -= sent;
  }
  return true;
}

bool CTcpClient::WaitReadable() {
  return quenta::net::WaitForSocket(socket_.get(), false, static_cast<DWORD>(timeoutMs_), stop_) ==
         quenta::net::SocketWait::kReady;
}

// Makes one read of at most 2048 bytes, which may be just part of the answer. Time-out, stop,
// error and a connection closed by the peer all give an empty string.
std::string CTcpClient::Receive() {
  if (!socket_ || !WaitReadable()) return {};
  char buffer[2048];
  int n = recv(socket_.get(), buffer, sizeof(buffer), 0);
  return n > 0 ? std::string(buffer, n) : std::string();
}

void CTcpClient::BeginRequest(const std::string& method, const std::string& path) {
  headLines_.clear();
  headLines_.push_back(method + " " + (path.empty() ? "/" : path) + " HTTP/1.1");
  AddHeader("Host", host_);
  AddHeader("Accept-Encoding", "identity");
}

void CTcpClient::AddHeader(const std::string& name, const std::string& value) {
  headLines_.push_back(name + ": " + value);
}

void CTcpClient::AddHeaderInt(const std::string& name, int value) {
  AddHeader(name, std::to_string(value));
}

bool CTcpClient::SendHead() {
  // The empty entry becomes the bare CRLF that ends an HTTP header block.
  headLines_.push_back("");
  std::string head;
  for (const auto& line : headLines_) head += line + "\r\n";
  headLines_.clear();
  return Send(head.data(), static_cast<int>(head.size()));
}

int PostRemoteLogGroup(const std::string& destUrl, const std::string& loggerName, bool isText,
                       const std::vector<std::string>& payloads, const std::string& machineId,
                       int timeoutMs, const StopRequested& stop) {
  std::string host, path;
  int port = 0;
  if (!ParseDestUrl(destUrl, host, path, port)) return 0;
  CTcpClient client(host, port, timeoutMs, stop);
  int posted = 0;
  for (const auto& payload : payloads) {
    // The callback may be empty, hence the first test. A stop during Receive ends that wait, and
    // this check then ends the loop before another request is built.
    if (stop && stop()) break;
    // Every field is form-encoded: a logger name or id with "&" or "=" must not split the form.
    const std::string body = "logID=" + FormUrlEncode(loggerName) +
                             "&isText=" + (isText ? "1" : "0") +
                             "&machineID=" + FormUrlEncode(machineId) +
                             "&logData=" + FormUrlEncode(LogBase64Encode(payload));
    client.BeginRequest("POST", path);
    client.AddHeader("Connection", "keep-alive");
    // Counts the bytes after encoding, which is what goes over the wire.
    client.AddHeaderInt("Content-Length", static_cast<int>(body.size()));
    client.AddHeader("Content-type", "application/x-www-form-urlencoded");
    client.AddHeader("Accept", "text/plain");
    // A failed connect or send gives up the rest of the group: the sink is not there.
    if (!client.SendHead() || !client.Send(body.data(), static_cast<int>(body.size()))) break;
    // The answer is not examined, so the returned count means requests sent, not requests the sink
    // accepted.
    client.Receive();
    ++posted;
  }
  client.Close();
  return posted;
}

}  // namespace quenta::net
