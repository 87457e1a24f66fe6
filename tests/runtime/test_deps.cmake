# The vblank sequence the display tests run is the program's wiring (app/wiring.cpp).
target_link_libraries(${test_target} PRIVATE kestrin_wiring)
