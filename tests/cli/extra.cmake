# obri is a program, not a library: the tests compile its progress line in.
target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cli/progress_line.cpp)
target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cli)
