// Listener interface of the download queue. Task ids travel as their low and high 32-bit
// halves. The queue calls these on its notification thread, one notice at a time.
#pragma once

#include <windows.h>

class ZDownLoadNotify {
 public:
  virtual void OnDownLoadProgress(DWORD idLow, DWORD idHigh, DWORD done, DWORD total) = 0;
  virtual void OnDownLoadFinish(DWORD idLow, DWORD idHigh) = 0;
  virtual void OnDownLoadStop(DWORD idLow, DWORD idHigh) = 0;

 protected:
  ~ZDownLoadNotify() = default;
};
