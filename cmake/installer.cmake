# The installer for Windows users (CPack's NSIS generator, Debian's makensis), made from the
# programs' install rules (windows.cmake): each program in a folder of its name with its
# pictures, a Start-menu entry for each with its icon, an uninstaller that takes all of it
# away with its registry keys. The list of programs is programs.cmake's.
get_property(programs GLOBAL PROPERTY FORMRT_PROGRAMS)

install(FILES ${CMAKE_SOURCE_DIR}/desktop/copyright DESTINATION . RENAME copyright.txt)

# The values below go to the installer's script as they are written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR NSIS64)
set(CPACK_PACKAGE_NAME formrt)
set(CPACK_PACKAGE_VENDOR formrt)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small one-window desktop programs on the formrt forms runtime")
# The licence page shows the copyright note; CPack's own texts stand in for these
# otherwise, naming CPack.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/desktop/copyright)
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/desktop/copyright)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/desktop/copyright)
set(CPACK_RESOURCE_FILE_WELCOME ${CMAKE_SOURCE_DIR}/desktop/copyright)
set(CPACK_PACKAGE_INSTALL_DIRECTORY formrt)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY formrt)
set(CPACK_PACKAGE_FILE_NAME formrt-${PROJECT_VERSION}-win64)
# (CPack then renames CPACK_PACKAGE_FILE_NAME for its sources.)
set(FORMRT_INSTALLER ${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.exe)
set(CPACK_NSIS_PACKAGE_NAME formrt)
set(CPACK_NSIS_DISPLAY_NAME "formrt ${PROJECT_VERSION}")
# A 64-bit installer, as the programs are: a 64-bit system need not run 32-bit programs.
# The line at the foot of each page says whose installer it is (CPACK_NSIS_BRANDING_TEXT
# would add /TRIM, which makensis refuses off Windows).
set(CPACK_NSIS_DEFINES "Target amd64-unicode\nBrandingText \"formrt ${PROJECT_VERSION}\"")
set(CPACK_NSIS_INSTALLED_ICON_NAME Uninstall.exe)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# A second install of another version takes the first one away before it.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The executables without their debugging information.
set(CPACK_STRIP_FILES ON)

# A Start-menu entry a program, named as its desktop entry names it, started in its folder.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "")
foreach(name IN LISTS programs)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/desktop/${name}.desktop)
  file(STRINGS ${CMAKE_SOURCE_DIR}/desktop/${name}.desktop title REGEX "^Name=" LIMIT_COUNT 1)
  string(REGEX REPLACE "^Name=" "" title "${title}")
  if(title STREQUAL "")
    message(FATAL_ERROR "desktop/${name}.desktop has no Name= line for the Start menu")
  endif()
  string(APPEND CPACK_NSIS_CREATE_ICONS_EXTRA
    "  SetOutPath \"$INSTDIR\\${name}\"\n"
    "  CreateShortCut \"$SMPROGRAMS\\$STARTMENU_FOLDER\\${title}.lnk\" \"$INSTDIR\\${name}\\${name}.exe\" \"\" \"$INSTDIR\\${name}\\${name}.exe\" 0\n")
  string(APPEND CPACK_NSIS_DELETE_ICONS_EXTRA "  Delete \"$SMPROGRAMS\\$MUI_TEMP\\${title}.lnk\"\n")
endforeach()
string(APPEND CPACK_NSIS_CREATE_ICONS_EXTRA "  SetOutPath \"$INSTDIR\"\n")
# The installer's own key lies in one of its vendor's, which nothing else uses.
string(APPEND CPACK_NSIS_DELETE_ICONS_EXTRA "  DeleteRegKey /ifempty SHCTX \"Software\\formrt\"\n")

include(CPack)

# The build makes it (build-windows/formrt-VERSION-win64.exe) where makensis is installed,
# again whenever a program or a file it installs changes; `--target package` makes it too.
find_program(FORMRT_MAKENSIS makensis)
if(FORMRT_MAKENSIS)
  get_property(pictures GLOBAL PROPERTY FORMRT_PICTURES)
  add_custom_command(OUTPUT ${FORMRT_INSTALLER}
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -B ${CMAKE_BINARY_DIR}
    DEPENDS ${programs} ${pictures} ${CMAKE_SOURCE_DIR}/desktop/copyright ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Making the installer ${FORMRT_INSTALLER}")
  add_custom_target(installer ALL DEPENDS ${FORMRT_INSTALLER})
endif()
