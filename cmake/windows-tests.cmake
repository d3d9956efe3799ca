# The Windows build's tests (cmake/windows.cmake) join this build's ctest run, under their
# own names (windows.*), once that build exists: ./test makes it where MinGW-w64 and Wine
# are installed.
set(FORMRT_WINDOWS_BUILD ${CMAKE_SOURCE_DIR}/build-windows CACHE PATH "The Windows build whose tests ctest runs too")
set(windows_tests ${CMAKE_BINARY_DIR}/windows-tests.cmake)
file(WRITE ${windows_tests}
  "if(EXISTS \"${FORMRT_WINDOWS_BUILD}/tests/CTestTestfile.cmake\")\n"
  "  include(\"${FORMRT_WINDOWS_BUILD}/tests/CTestTestfile.cmake\")\n"
  "endif()\n")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${windows_tests})
