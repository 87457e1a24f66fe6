# The SHA-256 of the supported release's BOOT.BIN, as 64 hexadecimal digits, compiled into
# boot.cpp. All zero until the real digest is supplied: then no executable is accepted.
set(KESTRIN_BOOT_SHA256 "0000000000000000000000000000000000000000000000000000000000000000"
    CACHE STRING "SHA-256 (64 hex digits) of the game executable this build accepts")
string(LENGTH "${KESTRIN_BOOT_SHA256}" _digest_len)
if(NOT KESTRIN_BOOT_SHA256 MATCHES "^[0-9a-fA-F]+$" OR NOT _digest_len EQUAL 64)
  message(FATAL_ERROR "KESTRIN_BOOT_SHA256 must be 64 hexadecimal digits")
endif()
set_source_files_properties(boot.cpp PROPERTIES
  COMPILE_DEFINITIONS "KESTRIN_BOOT_SHA256=\"${KESTRIN_BOOT_SHA256}\"")
