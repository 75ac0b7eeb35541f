# The hyperlink tests load libHalvex.so, the Designer plugin and a library without entry
# points at run time, by path.
add_library(halvex_no_entry MODULE ${PROJECT_SOURCE_DIR}/tests/fixtures/hyperlink/no_entry_point.cpp)
set_target_properties(halvex_no_entry PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
find_package(Qt6 REQUIRED COMPONENTS Designer)
target_link_libraries(${target} PRIVATE halvex_frame Qt6::Designer)
add_dependencies(${target} Halvex halvexdesigner halvex_no_entry)
target_compile_definitions(${target} PRIVATE
  HALVEX_LIBRARY="$<TARGET_FILE:Halvex>"
  HALVEX_DESIGNER_PLUGIN="$<TARGET_FILE:halvexdesigner>"
  NO_ENTRY_LIBRARY="$<TARGET_FILE:halvex_no_entry>")
