// controls.ini: whatever the file holds, the bindings read from it save to a file that reads
// back to the same bindings, and saving those gives the same file.
#include <string>

#include "runtime/host/gfx_settings.h"
#include "runtime/shell/input_bindings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Saves the bindings as they stand (one binding set to itself marks them changed).
std::string save(const std::string& path) {
  input_binding_set(INPUT_DEVICE_KEYBOARD, 0, input_binding_get(INPUT_DEVICE_KEYBOARD, 0));
  FUZZ_CHECK(input_bindings_save() == 1);
  return fuzz_read_file(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    fuzz_setenv("KESTRIN_SETTINGS", fuzz_scratch() + "/controls/kestrin.toml");
    return std::string(input_bindings_path());
  }();
  fuzz_write_file(path, data, size);
  input_bindings_reload();
  const std::string text = save(path);
  input_bindings_reload();
  FUZZ_CHECK(save(path) == text);
  return 0;
}
