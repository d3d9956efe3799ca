# The Windows build (cmake/mingw-w64.cmake): the core with its Win32 layer, the programs
# on it, and the core's tests as Windows executables run under Wine. No Qt here.
set(FORMRT_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/desktop)
# The sizes of each program's icon drawn for the desktop (tools/draw-icons) that its
# executable carries: the system picks its own sizes among them.
set(FORMRT_ICON_SIZES 16 22 24 32 48 64 128 256)
find_program(FORMRT_PYTHON NAMES python3 REQUIRED)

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
# library, the shared main, its pictures beside the executable in bin/NAME/, its icon as
# the executable's icon resource 1 (which the form window loads), and its folder in the
# installer (installer.cmake).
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
  set(icon_images ${FORMRT_ICON_SIZES})
  list(TRANSFORM icon_images REPLACE "(.+)" "${FORMRT_DESKTOP_DIR}/icons/hicolor/\\1x\\1/apps/${name}.png")
  set(icon ${CMAKE_BINARY_DIR}/icons/${name}.ico)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND ${FORMRT_PYTHON} ${CMAKE_SOURCE_DIR}/formrt/tools/make_icon_file.py ${icon} ${icon_images}
    DEPENDS ${CMAKE_SOURCE_DIR}/formrt/tools/make_icon_file.py ${icon_images}
    COMMENT "Making the icon file of ${name}")
  set(resources ${CMAKE_BINARY_DIR}/icons/${name}.rc)
  file(CONFIGURE OUTPUT ${resources} CONTENT "1 ICON \"${icon}\"\n")
  set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS ${icon})
  # A window program: no console of its own opens with it.
  add_executable(${name} WIN32 ${CMAKE_SOURCE_DIR}/formrt/program/main.cpp ${resources})
  target_compile_definitions(${name} PRIVATE FORMRT_FORM_HEADER="${P_HEADER}" FORMRT_FORM_CLASS=${P_FORM})
  target_link_libraries(${name} PRIVATE ${name}_form)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/${name})
  formrt_split_debug(${name})
  foreach(f IN LISTS P_FILES)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dir}/${f} $<TARGET_FILE_DIR:${name}>/${f})
  endforeach()
  # Installed as built: the folder NAME/ with the executable and its pictures.
  install(TARGETS ${name} RUNTIME DESTINATION ${name})
  list(TRANSFORM P_FILES PREPEND ${dir}/)
  install(FILES ${P_FILES} DESTINATION ${name})
  set_property(GLOBAL APPEND PROPERTY FORMRT_PICTURES ${P_FILES})
  set_property(GLOBAL APPEND PROPERTY FORMRT_PROGRAMS ${name})
endfunction()

include(${CMAKE_SOURCE_DIR}/programs.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/installer.cmake)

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
