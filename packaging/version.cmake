# The project's one version number, from project(zader VERSION ...), as a generated
# header for the programs: zader_version.h (kZaderVersion) in the build tree, seen by
# whatever links zader_version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/zader_version.h.in
               ${PROJECT_BINARY_DIR}/generated/zader_version.h @ONLY)
add_library(zader_version INTERFACE)
target_include_directories(zader_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
