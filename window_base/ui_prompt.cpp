/*
 * Routes each prompt request to a replacement function or to the real windows and hands back the
 * resulting int. ShowPrompt tests the shared pointer at each call, so a swap takes effect with the
 * next prompt; ShowRealPrompt ignores the pointer, so a replacement can call it without recursing.
 */
#include "window_base/ui_prompt.h"

#include "window_base/message_box.h"

namespace quenta::ui {

namespace {

PromptFunction g_function = nullptr;  // null: the real prompts

}  // namespace

int ShowRealPrompt(const PromptRequest& request) {
  switch (request.kind) {
    case PromptKind::kMessageBox: {
      CMessageBox box;
      box.SetTitle(request.title.c_str());
      box.SetContent(request.text.c_str());
      box.SetType(static_cast<int>(request.flags));
      box.SetAutoClose(request.autoClose ? 1 : 0, request.elapseMs);
      return static_cast<int>(box.ShowModal(request.parent));
    }
    case PromptKind::kTip: {
      CAutoMsgBox tip;
      return static_cast<int>(
          tip.ShowModal(request.parent, request.text.c_str(), request.elapseMs));
    }
    case PromptKind::kSystemBox:
      return MessageBoxW(request.parent, request.text.c_str(), request.title.c_str(),
                         request.flags);
  }
  // Reached only when kind holds a value outside the three enumerators.
  return 0;
}

int ShowPrompt(const PromptRequest& request) {
  return g_function != nullptr ? g_function(request) : ShowRealPrompt(request);
}

PromptFunction SetPromptFunctionForTesting(PromptFunction function) {
  PromptFunction previous = g_function;
  g_function = function;
  return previous;
}

}  // namespace quenta::ui
