# Builds one SQLite database from SQL text, atomically: a failed run leaves
# no half-written database behind.
file(REMOVE "${OUT}.tmp")
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${SQLITE3}" -bail "${OUT}.tmp" INPUT_FILE "${IN}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "building ${OUT} from ${IN} failed")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
