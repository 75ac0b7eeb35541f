# Qt Designer's own form editor asked about the installed plugin (packaging/designer_probe,
# defined later; the dependency and the file name resolve when the build is generated).
add_dependencies(${target} designer_probe)
target_compile_definitions(${target} PRIVATE DESIGNER_PROBE="$<TARGET_FILE:designer_probe>")
