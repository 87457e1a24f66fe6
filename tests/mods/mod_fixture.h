// A clean mod API on a clean guest machine: every test starts with an empty heap, no hook
// sites, no subscriptions and the id counter at 1, and leaves none behind.
#pragma once
#include "runtime/mods/mod_api.h"
#include "tests/support/test_machine.h"

class ModApiTest : public GuestTest {
 protected:
  ModApiTest() { vlm_api_reset(); }
  ~ModApiTest() override { vlm_api_reset(); }
  const VlmApi* api = vlm_api();
};
