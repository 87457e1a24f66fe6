# Writers of the synthetic discs and executables the disc and boot tests run on.
target_link_libraries(${test_target} PRIVATE kestrin_fixtures)
# The import bindings' count and the kernel services the whole runtime registers.
target_link_libraries(${test_target} PRIVATE kestrin_runtime)
