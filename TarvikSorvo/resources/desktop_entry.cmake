# Writes the desktop entry at install time, when the final program path is
# known: Exec names the installed program by its absolute path, so the
# entry starts it whether or not the program's folder is on PATH (Debian
# adds ~/.local/bin only at a later login, and only if it existed).
#
# In: SORVO_DESKTOP_TEMPLATE, SORVO_DESKTOP_OUTPUT, SORVO_APP_ID,
#     SORVO_PROGRAM (absolute path of the installed program).
if(NOT IS_ABSOLUTE "${SORVO_PROGRAM}")
  message(FATAL_ERROR "The desktop entry needs an absolute program path, not ${SORVO_PROGRAM}")
endif()
if(SORVO_PROGRAM MATCHES "[\t\n\r]")
  message(FATAL_ERROR "A desktop entry cannot start a program whose path holds a tab or a line break")
endif()
# The Exec argument, quoted by the Desktop Entry rules: inside double
# quotes `"`, `` ` ``, `$` and `\` are escaped, `%` is doubled, and the
# whole value then gets the string escaping of `\`.
set(exec "${SORVO_PROGRAM}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
set(exec "\"${exec}\"")
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" SORVO_EXEC "${exec}")
configure_file("${SORVO_DESKTOP_TEMPLATE}" "${SORVO_DESKTOP_OUTPUT}" @ONLY)
