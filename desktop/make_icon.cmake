# Writes the program's icon (OUT) from the skin's logo (LOGO): the logo is 120 x 40, with
# the 28 x 28 mark at (2, 6) and the wave beside it; the icon's root element shows the mark
# alone. A logo of another size stops the build, as the mark would then lie elsewhere.
# Usage: cmake -DLOGO=logo.svg -DOUT=icon.svg -P make_icon.cmake
file(READ "${LOGO}" text)
string(REGEX MATCH "<svg[^>]*>" root "${text}")
if(NOT root MATCHES "viewBox=\"0 0 120 40\"")
  message(FATAL_ERROR "${LOGO}: the icon is cut from a logo of viewBox 0 0 120 40, found: ${root}\n"
                      "Update the mark's square in ${CMAKE_CURRENT_LIST_FILE}.")
endif()
set(icon_root "${root}")
string(REGEX REPLACE "([ \t\n])width=\"[^\"]*\"" "\\1width=\"28\"" icon_root "${icon_root}")
string(REGEX REPLACE "([ \t\n])height=\"[^\"]*\"" "\\1height=\"28\"" icon_root "${icon_root}")
string(REPLACE "viewBox=\"0 0 120 40\"" "viewBox=\"2 6 28 28\"" icon_root "${icon_root}")
string(REPLACE "${root}" "${icon_root}" text "${text}")
file(WRITE "${OUT}" "${text}")
