# The About box row loads libHalvex.so by path, so its links are laid out too.
add_dependencies(${target} Halvex)
target_compile_definitions(${target} PRIVATE HALVEX_LIBRARY="$<TARGET_FILE:Halvex>")
