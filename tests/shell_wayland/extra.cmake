# The same tests once more on a Wayland desktop: under a headless weston of their own.
# Without weston the run is skipped (exit 77).
add_test(NAME ${target}.under_weston
  COMMAND ${dir}/under-weston $<TARGET_FILE:${target}>)
set_tests_properties(${target}.under_weston PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
