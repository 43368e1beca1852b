# Fails, naming the offending lines, when a source of the core's editor/ or shell/ folder
# includes a header of window/ or dialogs/: those sit above them and reach them through app()
# or what they are given.
# Run as: cmake -DSOURCE_DIR=<repository> -P check_includes.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
file(GLOB_RECURSE sources "${SOURCE_DIR}/src/core/editor/*" "${SOURCE_DIR}/src/core/shell/*")
set(offending "")
foreach(source ${sources})
  file(STRINGS "${source}" lines
       REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](core/|[./]*)(window|dialogs)/")
  foreach(line ${lines})
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    string(APPEND offending "  ${shown}: ${line}\n")
  endforeach()
endforeach()
if(offending)
  message(FATAL_ERROR "editor/ and shell/ must not include window/ or dialogs/:\n${offending}")
endif()
