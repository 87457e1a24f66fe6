# A stand-in for the NVIDIA management library: the hardware statistics load it by path.
add_library(kestrin_fake_nvml SHARED ${CMAKE_CURRENT_LIST_DIR}/support/fake_nvml.c)
add_dependencies(${test_target} kestrin_fake_nvml)
kestrin_build_paths(${test_target} kFakeNvmlPath $<TARGET_FILE:kestrin_fake_nvml>)
# The window's vblank runs through the program's vblank sequence (app/wiring.cpp).
target_link_libraries(${test_target} PRIVATE kestrin_wiring)
