# The tools run as a user runs them, through Python 3 (the system's own first); their output
# is read back through the program's own disc reader, and a prepared image through the test
# build of the program.
find_program(KESTRIN_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)
add_dependencies(${test_target} kestrin-sdl3-test)
target_compile_definitions(${test_target} PRIVATE KESTRIN_PYTHON="${KESTRIN_PYTHON3}")
kestrin_build_paths(${test_target} kTestProgramPath $<TARGET_FILE:kestrin-sdl3-test>)
