# The road's tests open the parameter-table editor over the running game: the game's sites and
# table list come from the patches, which know both the game and the mod layer.
target_link_libraries(${test_target} PRIVATE kestrin_patches)
