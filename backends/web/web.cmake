# The browser build (emcmake cmake): the same core libraries on the browser backend,
# as zader.js + zader.wasm beside our own page, and zader-sim as wasm for node. The
# page in build-web/page/ is static files any web server can host.
#
# Debian's emscripten has no SDL2 and no libpng: the backend uses the page's canvas,
# keyboard events and Web Audio, and the wasm zader-sim has no png command.

# The optimiser's JavaScript passes need node modules Debian keeps here.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

set(ZADER_WEB_DIR ${PROJECT_SOURCE_DIR}/backends/web)
set(ZADER_PAGE_DIR ${PROJECT_BINARY_DIR}/page)

zader_room(backend_web backends/web)
add_library(zader_web STATIC ${ZADER_WEB_DIR}/web_video.cpp ${ZADER_WEB_DIR}/web_input.cpp
                             ${ZADER_WEB_DIR}/web_audio.cpp ${ZADER_WEB_DIR}/web_wait.cpp
                             ${ZADER_WEB_DIR}/web_textfile.cpp)
target_include_directories(zader_web PUBLIC ${ZADER_LAYERS}/backend_web)
target_link_libraries(zader_web PUBLIC zader_machine zader_speaker zader_dom_keys)

# The game: zader.js and zader.wasm, written into the page's folder, the files that come
# with the page embedded in /shipped/ (web_textfile.cpp). The nested loops of the game
# sleep in its waits (ASYNCIFY); a run-time error is a C++ exception. The memory starts
# at 16 MB and grows as a long record's replay needs, to at most 256 MB.
add_executable(zader-web ${PROJECT_SOURCE_DIR}/programs/zader_web.cpp
                         ${PROJECT_SOURCE_DIR}/programs/web_test_exports.cpp)
target_link_libraries(zader-web PRIVATE zader_session ${ZADER_CORE} zader_web zader_tree)
set_target_properties(zader-web PROPERTIES OUTPUT_NAME zader SUFFIX .js
                                           RUNTIME_OUTPUT_DIRECTORY ${ZADER_PAGE_DIR})
target_link_options(zader-web PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384 "-sASYNCIFY_IMPORTS=['zader_page_sleep','zader_page_yield']"
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sINITIAL_MEMORY=16777216 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=268435456 -sMALLOC=emmalloc
  -sTEXTDECODER=2
  "SHELL:--js-library ${ZADER_WEB_DIR}/page_glue.js"
  "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/data/Colision.tbl@/shipped/Colision.tbl"
  "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/data/zaderdata@/shipped/zaderdata")
set_property(TARGET zader-web APPEND PROPERTY LINK_DEPENDS ${ZADER_WEB_DIR}/page_glue.js
                                                            ${ZADER_DATA})

# The page's own files beside them.
set(page_files ${ZADER_WEB_DIR}/page/index.html ${ZADER_WEB_DIR}/page/page.js
               ${ZADER_WEB_DIR}/page/manifest.webmanifest ${ZADER_WEB_DIR}/page/best.js)
set(page_outputs ${ZADER_PAGE_DIR}/index.html ${ZADER_PAGE_DIR}/page.js
                 ${ZADER_PAGE_DIR}/manifest.webmanifest ${ZADER_PAGE_DIR}/favicon.svg
                 ${ZADER_PAGE_DIR}/best.js)
add_custom_command(OUTPUT ${page_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZADER_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${ZADER_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/desktop/zader.svg
          ${ZADER_PAGE_DIR}/favicon.svg
  DEPENDS ${page_files} ${PROJECT_SOURCE_DIR}/desktop/zader.svg)
add_custom_target(zader-page ALL DEPENDS ${page_outputs})

# The Hall of fame (hall.js, fetched when the player first asks for it) calls the board at
# the page's own origin, unless the build names another (which a page's ?board=URL overrides).
set(ZADER_PAGE_BOARD "" CACHE STRING
    "The Hall of fame board the page calls, as https://host[:port] (empty: the page's origin)")
configure_file(${ZADER_WEB_DIR}/page/hall.js ${ZADER_PAGE_DIR}/hall.js @ONLY)
add_dependencies(zader-web zader-page)

# Once the game and the page are there: the app icons, and the service worker that
# names its cache by the version and a hash of all of these files.
find_program(ZADER_NODE node REQUIRED)
add_custom_command(OUTPUT ${ZADER_PAGE_DIR}/sw.js ${ZADER_PAGE_DIR}/icon-192.png
                          ${ZADER_PAGE_DIR}/icon-512.png
  COMMAND ${ZADER_NODE} ${ZADER_WEB_DIR}/page_build.js ${ZADER_PAGE_DIR}
          ${PROJECT_SOURCE_DIR}/desktop/zader.svg ${ZADER_WEB_DIR}/page/sw.js ${PROJECT_VERSION}
  DEPENDS zader-web ${page_outputs} ${ZADER_PAGE_DIR}/hall.js ${ZADER_WEB_DIR}/page_build.js
          ${ZADER_WEB_DIR}/page/sw.js
          ${PROJECT_SOURCE_DIR}/desktop/zader.svg)
add_custom_target(zader-offline ALL DEPENDS ${ZADER_PAGE_DIR}/sw.js)

# zader-sim for node, reading and writing the real current directory.
add_executable(zader-sim ${PROJECT_SOURCE_DIR}/programs/zader_sim.cpp)
target_link_libraries(zader-sim PRIVATE zader_session ${ZADER_CORE} zader_headless zader_tree
                                        zader_version)
set_target_properties(zader-sim PROPERTIES SUFFIX .js)
target_link_options(zader-sim PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                                      -sALLOW_MEMORY_GROWTH=1)

# The scripted player (tools/record_player.cpp) for node: the long sessions that the page's
# tests and benchmark replay.
add_executable(zader-record-player ${PROJECT_SOURCE_DIR}/tools/record_player.cpp)
target_link_libraries(zader-record-player PRIVATE zader_session ${ZADER_CORE} zader_headless
                                                  zader_tree)
set_target_properties(zader-record-player PROPERTIES SUFFIX .js)
target_link_options(zader-record-player PRIVATE -sENVIRONMENT=node -sNODERAWFS=1
                                                -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)

if(ZADER_TESTS)
  include(${PROJECT_SOURCE_DIR}/tests/web/web_tests.cmake)
endif()
