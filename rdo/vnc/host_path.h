// A VNC host text: "[sshuser@]sshhost[:sshport]/" (optional), then the VNC host, then
// ":display" (0-99 -> 5900 + n, larger numbers are ports) or "::port".
#pragma once

#include <string>

namespace vnc {

// All texts are narrow (the default ANSI code page). Parse failure leaves the object
// cleared: no texts, both ports 0.
class HostPath {
 public:
  HostPath() = default;
  virtual ~HostPath();

  bool Parse(const char* text);
  void Clear();

  // Null when absent.
  const char* GetPath() const { return hasPath_ ? path_.c_str() : nullptr; }
  const char* GetSshHost() const { return hasSsh_ ? sshHost_.c_str() : nullptr; }
  const char* GetVncHost() const { return hasVnc_ ? vncHost_.c_str() : nullptr; }
  int GetSshPort() const { return sshPort_; }
  int GetVncPort() const { return vncPort_; }
  int GetDefaultPort() const { return defaultPort_; }

 private:
  struct Parts {
    bool hasSsh = false;
    std::string sshHost, sshPortPart, vncHost, portPart;
    bool hasPortPart = false;
  };
  static bool Split(const std::string& text, Parts* parts);
  static bool Validate(const Parts& parts);

  bool hasPath_ = false, hasSsh_ = false, hasVnc_ = false;
  std::string path_, sshHost_, vncHost_;
  int sshPort_ = 0;
  int vncPort_ = 0;
  int defaultPort_ = 5900;
};

}  // namespace vnc
