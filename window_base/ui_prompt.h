// The one door every prompt of a program goes through: the skinned message box, the
// self-closing tip and the kit's plain system box ("Load xml failed!"). Programs use the real
// prompts; tests replace the function and answer without a window (or drive the real one).
// UI thread only.
#pragma once

#include <windows.h>

#include <string>

namespace quenta::ui {

enum class PromptKind {
  kMessageBox,  // CMessageBox: flags are the box's type bits, result 1, 2, 4 or 5
  kTip,         // CAutoMsgBox: text and elapse; result 1 when it closed itself
  kSystemBox,   // MessageBoxW: flags are MB_* bits, title is the caption
};

struct PromptRequest {
  PromptKind kind = PromptKind::kMessageBox;
  HWND parent = nullptr;
  std::wstring text;
  std::wstring title;
  UINT flags = 0;
  bool autoClose = false;
  int elapseMs = 0;
};

typedef int (*PromptFunction)(const PromptRequest& request);

// Shows the prompt through the current function and returns its answer.
int ShowPrompt(const PromptRequest& request);
// The real prompts, whatever function is set.
int ShowRealPrompt(const PromptRequest& request);
// Replaces the function (null restores the real prompts); returns the previous one.
PromptFunction SetPromptFunctionForTesting(PromptFunction function);

}  // namespace quenta::ui
