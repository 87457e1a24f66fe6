# Reference decoders the image tests compare against.
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
target_link_libraries(${test_target} PRIVATE ZLIB::ZLIB PNG::PNG)
