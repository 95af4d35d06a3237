# The downloads that scripts/release.sh leaves in dist/, each tried as a player would:
# the Debian package (deb_test.sh) and the page's archive (web_archive_test.js). They
# are labelled `package` and run only when asked, after release.sh:
#   scripts/release.sh && (cd build && ctest -L package)
# ./test runs them so and leaves them out of every other run (-LE package). A download
# that is not there skips its test (exit 77) rather than failing it.
set(dist ${PROJECT_SOURCE_DIR}/dist)
# (A script of lines: a semicolon would split CMake's argument.)
set(skip_missing [=[if [ ! -e "$1" ]
then echo "no $1: run scripts/release.sh first"
exit 77
fi
shift
exec "$@"]=])

find_program(ZADER_DPKG dpkg)
if(ZADER_DPKG)
  execute_process(COMMAND ${ZADER_DPKG} --print-architecture OUTPUT_VARIABLE deb_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(deb ${dist}/zader_${PROJECT_VERSION}_${deb_arch}.deb)
  add_test(NAME package.DebianPackage
           COMMAND sh -c ${skip_missing} sh ${deb}
                   ${CMAKE_CURRENT_LIST_DIR}/deb_test.sh ${deb} ${PROJECT_SOURCE_DIR})
  set_tests_properties(package.DebianPackage PROPERTIES LABELS package SKIP_RETURN_CODE 77
                       TIMEOUT 300)
else()
  message(STATUS "dpkg not found: the Debian package's test (package.DebianPackage) is left out")
endif()

find_program(ZADER_NODE node)
if(ZADER_NODE)
  set(archive ${dist}/zader-${PROJECT_VERSION}-web.tar.gz)
  add_test(NAME package.WebArchive
           COMMAND sh -c ${skip_missing} sh ${archive}
                   ${ZADER_NODE} ${CMAKE_CURRENT_LIST_DIR}/web_archive_test.js ${archive})
  set_tests_properties(package.WebArchive PROPERTIES LABELS package SKIP_RETURN_CODE 77
                       TIMEOUT 300)
else()
  message(STATUS "node not found: the page archive's test (package.WebArchive) is left out")
endif()
