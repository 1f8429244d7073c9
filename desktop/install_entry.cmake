# Run by `cmake --install` (desktop/CMakeLists.txt): writes the desktop entry from
# VL42_ENTRY_TEMPLATE into <DESTDIR><prefix>/share/applications, its Exec line naming the
# program by the path it has once installed (the prefix without DESTDIR), and records the
# file in the install manifest (which, like CMake's own entries, leaves DESTDIR out).

# A relative prefix counts from the current directory, as for the files CMake installs.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(program "${prefix}/bin/vl42dsp")
string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 127 control)
if(program MATCHES "[${control}]")
  message(FATAL_ERROR "A desktop entry cannot name a program whose path holds control characters: ${program}")
endif()

# Exec's rules: "%" starts a field code, so it is doubled; a path with a space or another
# reserved character goes in double quotes, inside which ", `, $ and \ take a backslash;
# last the value's own escape doubles every backslash.
string(REPLACE "%" "%%" exec "${program}")
if(exec MATCHES "[ \"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" VL42_EXEC "${exec}")

set(entry_dir "$ENV{DESTDIR}${prefix}/share/applications")
set(entry "${entry_dir}/vl42dsp.desktop")
message(STATUS "Installing: ${entry}")
file(MAKE_DIRECTORY "${entry_dir}")
configure_file("${VL42_ENTRY_TEMPLATE}" "${entry}" @ONLY)
file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${prefix}/share/applications/vl42dsp.desktop")
