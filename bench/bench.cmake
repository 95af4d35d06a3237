# The benchmarks: zader_bench (Google Benchmark: one frame of play in a busy scene and
# its conversion into a window's pixels, the line rasteriser, a buffer of the speaker,
# the ship's sine and cosine), and zader_title_wait and zader_key_sender, with which the
# window measurement sees the title come up and sends its key presses. Built only on
# request (bench/run.sh builds them) and never part of the tests.
find_package(X11 QUIET)
if(X11_FOUND)
  add_executable(zader_title_wait EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/title_wait.cpp)
  target_link_libraries(zader_title_wait PRIVATE X11::X11)
endif()
if(TARGET X11::Xtst)
  add_executable(zader_key_sender EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/key_sender.cpp)
  target_link_libraries(zader_key_sender PRIVATE X11::Xtst X11::X11)
endif()
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(zader_bench EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/frame_bench.cpp
                                              ${PROJECT_SOURCE_DIR}/bench/line_bench.cpp
                                              ${PROJECT_SOURCE_DIR}/bench/speaker_bench.cpp
                                              ${PROJECT_SOURCE_DIR}/bench/trig_bench.cpp)
  target_link_libraries(zader_bench PRIVATE ${ZADER_CORE} zader_headless zader_speaker zader_tree
                                            benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(zader_bench PRIVATE ZADER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
# The floor that bench/window_idle.sh holds the game at rest against: a bare SDL window
# that wakes once a tick and shows ten tiles a frame.
add_executable(zader_floor EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/floor.cpp)
target_link_libraries(zader_floor PRIVATE SDL2::SDL2)
# The speaker through the real SDL backend and the disk audio driver: a capture of shot
# sweeps, and its analysis (tone lengths, aliases, the delay of each change).
add_executable(zader_speaker_capture EXCLUDE_FROM_ALL
               ${PROJECT_SOURCE_DIR}/bench/speaker_capture.cpp)
target_link_libraries(zader_speaker_capture PRIVATE ${ZADER_CORE} zader_sdl zader_tree)
add_executable(zader_speaker_analyse EXCLUDE_FROM_ALL
               ${PROJECT_SOURCE_DIR}/bench/speaker_analyse.cpp)
target_link_libraries(zader_speaker_analyse PRIVATE zader_tree)
# The recorder's resident memory after ten key events and after a million, as the window
# and zader-sim record.
add_executable(zader_recorder_memory EXCLUDE_FROM_ALL
               ${PROJECT_SOURCE_DIR}/bench/recorder_memory.cpp)
target_link_libraries(zader_recorder_memory PRIVATE zader_session ${ZADER_CORE} zader_headless
                                                    zader_tree)
target_compile_definitions(zader_recorder_memory PRIVATE ZADER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
