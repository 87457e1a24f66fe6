// The host side of the on-screen keyboard: one prompt for one line of text. No PSP keyboard is
// drawn; the user types the text on the host instead. Where the prompt appears depends on
// what is running: an overlay modal while the overlay is up (the overlay is the shell's, above
// this layer: the program installs its prompt, app/wiring.cpp), standard input otherwise, or
// scripted answers in tests.
#pragma once
#include <string>
#include <vector>

#include "runtime/core/types.h"

// One prompt implementation: shows prompt with an editable line holding initial, and on
// confirmation puts the edited text into *out (at most capacity - 1 UTF-16 units; the caller
// cuts it again). Returns true when the user confirmed, false when they cancelled.
using OskPromptFn = bool (*)(const std::u16string& prompt, const std::u16string& initial, std::u16string* out,
                             u32 capacity);

// Installs the prompt used from now on; null restores the standard-input prompt.
void osk_set_prompt(OskPromptFn fn);

// Asks the user for one line of text through the installed prompt. An empty prompt shows as
// "Enter a name:". With a capacity below 2 nothing is asked and the answer is a cancellation.
// *out starts as the initial text and, when confirmed, holds at most capacity - 1 units.
bool osk_host_input(const std::u16string& prompt, const std::u16string& initial, std::u16string* out, u32 capacity);

// The standard-input prompt: writes the prompt and the initial text to standard output and
// reads one line (UTF-8). An empty line keeps the initial text; the end of input cancels.
bool osk_prompt_stdin(const std::u16string& prompt, const std::u16string& initial, std::u16string* out, u32 capacity);

// Scripted answers, taken in order by osk_prompt_script (a prompt past the last answer is
// cancelled); every prompt it is asked is recorded.
struct OskScriptAnswer {
  bool confirm;
  std::u16string text;
};
struct OskScriptAsk {
  std::u16string prompt;
  std::u16string initial;
  u32 capacity;
};
void osk_script_set(std::vector<OskScriptAnswer> answers);
const std::vector<OskScriptAsk>& osk_script_asked();
bool osk_prompt_script(const std::u16string& prompt, const std::u16string& initial, std::u16string* out, u32 capacity);

// UTF-8 and UTF-16 conversions for the host side of the prompt (invalid input becomes U+FFFD).
std::string osk_utf16_to_utf8(const std::u16string& s);
std::u16string osk_utf8_to_utf16(const std::string& s);
