# Writers of the synthetic discs and executables the disc and boot tests run on.
target_link_libraries(${test_target} PRIVATE kestrin_fixtures)
