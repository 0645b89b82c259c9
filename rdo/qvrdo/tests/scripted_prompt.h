// Message boxes of the main window's tests: taken through the prompt seam, recorded and answered
// without a window (fixture, never shipped).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace mvrdo_test {

struct PromptSeen {
  std::wstring content;
  std::wstring title;
  int type;
};
// The boxes asked for so far, and the answer every box gets.
inline std::vector<PromptSeen> g_prompts;
inline int g_promptAnswer = 1;

// For SetMessageBoxFunctionForTesting.
inline int ScriptedPrompt(HWND, const std::wstring& content, const std::wstring& title, int type) {
  g_prompts.push_back({content, title, type});
  return g_promptAnswer;
}

// The texts of the boxes asked for so far.
inline std::vector<std::wstring> PromptTexts() {
  std::vector<std::wstring> texts;
  for (const PromptSeen& prompt : g_prompts) texts.push_back(prompt.content);
  return texts;
}

}  // namespace mvrdo_test
