# The game's libraries, one layer on another. Each sees only its own headers, those of
# the layers below it and the platform's (platform/*.h: never machine/, backends/,
# session/ or SDL):
#
#   zader_shell                   start-up, the loops and the title: the rest of shell/
#   zader_play    zader_screens   play/, screens/
#   zader_input   zader_graphics  input/, graphics/
#   zader_base                    base/: the game state record, the frame clock, game_defs.h,
#                                 the exact sine and cosine
#
# The sources keep the "play/ship.h" form of include. At configure time the headers of
# each layer are linked into a folder of its own in the build tree, and that folder is
# the layer's include path, so an include that reaches up or sideways does not compile.
# The rooms around the game (machine/, backends/, session/) are fenced the same way in
# the top CMakeLists.txt.

set(ZADER_LAYERS ${PROJECT_BINARY_DIR}/layers)

# Puts the `headers` (full paths under `root`) into ${ZADER_LAYERS}/<layer>, each at
# its path relative to `root`: a symbolic link, or a copy where links cannot be made
# (then an edited header brings a new configure run).
function(zader_layer_headers layer root)
  file(REMOVE_RECURSE ${ZADER_LAYERS}/${layer})
  foreach(header ${ARGN})
    file(RELATIVE_PATH name ${root} ${header})
    set(entry ${ZADER_LAYERS}/${layer}/${name})
    get_filename_component(folder ${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${entry} SYMBOLIC COPY_ON_ERROR)
    if(NOT IS_SYMLINK ${entry})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    endif()
  endforeach()
endfunction()

# zader_layer(<name> SOURCES <files> HEADERS <files> ON <layers below>): the static
# library zader_<name>.
function(zader_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;HEADERS;ON")
  zader_layer_headers(${name} ${PROJECT_SOURCE_DIR}/src ${layer_HEADERS})
  add_library(zader_${name} STATIC ${layer_SOURCES})
  target_include_directories(zader_${name} PUBLIC ${ZADER_LAYERS}/${name})
  list(TRANSFORM layer_ON PREPEND zader_)
  target_link_libraries(zader_${name} PUBLIC ${layer_ON} platform_api)
endfunction()

# The platform's headers are all the game sees of the machine.
file(GLOB platform_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.h)
zader_layer_headers(platform ${PROJECT_SOURCE_DIR} ${platform_headers})
add_library(platform_api INTERFACE)
target_include_directories(platform_api INTERFACE ${ZADER_LAYERS}/platform)

# Each operation of the exact sine and cosine rounds once: no multiply-add may fuse two.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/base/exact_trig.cpp
                            PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
foreach(folder base shell input graphics play screens)
  file(GLOB ${folder}_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  file(GLOB ${folder}_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
endforeach()

zader_layer(base SOURCES ${base_sources} HEADERS ${base_headers})
zader_layer(input SOURCES ${input_sources} HEADERS ${input_headers} ON base)
zader_layer(graphics SOURCES ${graphics_sources} HEADERS ${graphics_headers} ON base)
zader_layer(play SOURCES ${play_sources} HEADERS ${play_headers} ON input graphics)
zader_layer(screens SOURCES ${screens_sources} HEADERS ${screens_headers} ON input graphics)
zader_layer(shell SOURCES ${shell_sources} HEADERS ${shell_headers} ON play screens)

# Highest first: the order a linker needs for static libraries.
set(ZADER_CORE zader_shell zader_play zader_screens zader_input zader_graphics zader_base)
