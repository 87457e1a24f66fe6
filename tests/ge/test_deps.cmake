# Reference decoders the image and texture tests compare against.
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
target_link_libraries(${test_target} PRIVATE ZLIB::ZLIB PNG::PNG)
# DXT blocks: Debian's libsquish.pc names a wrong include folder, so the library is found directly.
find_library(SQUISH_LIBRARY squish REQUIRED)
find_path(SQUISH_INCLUDE_DIR squish.h REQUIRED)
target_include_directories(${test_target} PRIVATE ${SQUISH_INCLUDE_DIR})
target_link_libraries(${test_target} PRIVATE ${SQUISH_LIBRARY})
# The vblank sequence the display tests run is the program's wiring (app/wiring.cpp).
target_link_libraries(${test_target} PRIVATE kestrin_wiring)
