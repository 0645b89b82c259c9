// Session tabs for tests of the main window: nothing opens, every call is recorded.
#pragma once

#include <string>
#include <vector>

#include "rdo/qvrdo/main_frame.h"

namespace mvrdo_test {

struct TabLog {
  std::vector<std::string> opened;  // the addresses of the sessions asked for
  int closed_all = 0;
  int resized = 0;
};

class RecordingTabs : public mvrdo::ISessionTabs {
 public:
  explicit RecordingTabs(TabLog* log) : log_(log) {}
  bool HasTabForIp(const std::string&) override { return false; }
  void OpenSessionTab(const ServerHistoryEntry& entry) override {
    log_->opened.push_back(entry.GetServerData()->outnet_ip);
  }
  void RefreshOpenTab(const ServerHistoryEntry&) override {}
  void CloseAllTabs() override { ++log_->closed_all; }
  void ResizeRdpTabs() override { ++log_->resized; }

 private:
  TabLog* log_;
};

}  // namespace mvrdo_test
