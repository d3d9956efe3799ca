# The Windows build (cmake/mingw-w64.cmake): the core with its Win32 layer, the programs
# on it, and the core's tests as Windows executables run under Wine. No Qt here.
set(FORMRT_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/desktop)

add_subdirectory(${CMAKE_SOURCE_DIR}/formrt ${CMAKE_BINARY_DIR}/formrt)
set(FORMRT_WIN32_DIR ${CMAKE_SOURCE_DIR}/formrt/src/win32)

# An executable's debug information goes into NAME.debug beside it, which debuggers find
# through its link: in a PE image the debug sections are part of what is loaded, and Wine
# reads what it cannot map (sections not aligned to a page) into memory at every start,
# up to 8 MB of a program's working set.
function(formrt_split_debug target)
  if(NOT CMAKE_OBJCOPY)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE_BASE_NAME:${target}>.debug $<TARGET_FILE:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()

# A program as on the other platforms (see formrt_add_program in CMakeLists.txt): its form
# library, the shared main, its pictures beside the executable in bin/NAME/.
function(formrt_add_program name)
  cmake_parse_arguments(P "" "FORM;HEADER" "FILES" ${ARGN})
  if(NOT P_HEADER)
    set(P_HEADER form1.h)
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/${name})
  file(GLOB form_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_library(${name}_form STATIC ${form_sources})
  target_link_libraries(${name}_form PUBLIC formrt)
  target_include_directories(${name}_form PUBLIC ${dir})
  # A window program: no console of its own opens with it.
  add_executable(${name} WIN32 ${CMAKE_SOURCE_DIR}/formrt/program/main.cpp)
  target_compile_definitions(${name} PRIVATE FORMRT_FORM_HEADER="${P_HEADER}" FORMRT_FORM_CLASS=${P_FORM})
  target_link_libraries(${name} PRIVATE ${name}_form)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/${name})
  formrt_split_debug(${name})
  foreach(f IN LISTS P_FILES)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dir}/${f} $<TARGET_FILE_DIR:${name}>/${f})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY FORMRT_PROGRAMS ${name})
endfunction()

include(${CMAKE_SOURCE_DIR}/programs.cmake)

if(FORMRT_BENCHMARKS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/benchmarks/win32 ${CMAKE_BINARY_DIR}/benchmarks)
endif()

if(FORMRT_TESTS)
  enable_testing()
  # GoogleTest from Debian's sources, built for Windows.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests)
endif()
