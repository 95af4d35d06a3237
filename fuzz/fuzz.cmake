# libFuzzer targets for the two file readers, zader_fuzz_hit_tables (Colision.tbl) and
# zader_fuzz_settings (zaderdata), and for zader-sim's scripts, zader_fuzz_script.
# Clang only, in a build of their own, with the sanitizers on:
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DZADER_SANITIZE=ON -DZADER_FUZZ=ON \
#         -DZADER_SANITIZE_SIGN_CHANGE=OFF
# fuzz/run.sh builds and runs them. They are never part of the tests.

option(ZADER_FUZZ "Build the libFuzzer targets (Clang, with ZADER_SANITIZE)" OFF)

if(ZADER_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZADER_FUZZ needs Clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(NOT ZADER_SANITIZE)
    message(FATAL_ERROR "ZADER_FUZZ needs -DZADER_SANITIZE=ON: a fuzz run without the "
                        "sanitizers finds only crashes")
  endif()
  # Coverage feedback from the game's own code, where the loaders are; the fuzzing
  # engine itself is linked only into the fuzz targets.
  # The bounds checks of the game's tables stay on: an index past a table lands
  # inside the record, where AddressSanitizer cannot see it.
  foreach(lib ${ZADER_CORE} zader_machine zader_native_files zader_headless zader_session)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link -UNDEBUG)
  endforeach()
  foreach(target hit_tables settings script)
    add_executable(zader_fuzz_${target} ${PROJECT_SOURCE_DIR}/fuzz/${target}_fuzz.cpp)
    target_compile_options(zader_fuzz_${target} PRIVATE -fsanitize=fuzzer -UNDEBUG)
    target_link_options(zader_fuzz_${target} PRIVATE -fsanitize=fuzzer)
    if(target STREQUAL "script")  # whole scripts, on the session's runner
      target_link_libraries(zader_fuzz_${target} PRIVATE zader_session)
    endif()
    target_link_libraries(zader_fuzz_${target} PRIVATE ${ZADER_CORE} zader_headless zader_tree)
  endforeach()
  # The script target runs from the program's start, on the shipped data files.
  target_compile_definitions(zader_fuzz_script PRIVATE
                             ZADER_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
endif()
