# Run by the build before each module's library (cmake -P): every quoted include of a project
# header ("engine/...", "game/...", "platform/...", "app/...") in the module's folder must name a
# header of the module itself or of a module it uses (directly or through the modules it uses).
# An include that reaches anywhere else -- a higher layer, or a module of the same layer that
# the module does not use -- fails the build with the file, the line and the rule.
#
#   -DROOT=<source dir> -DMODULE=<folder> -DLAYER=<layer> -DALLOWED=<folders> -DSTAMP=<file>
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${MODULE}/*.h" "${ROOT}/${MODULE}/*.cpp")
list(SORT files)
set(problems 0)
foreach(rel ${files})
  file(READ "${ROOT}/${rel}" text)
  # Includes at the start of a line only (a commented-out one is not an include).
  string(PREPEND text "\n")
  string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*\"(engine|game|platform|app)/[^\"]+\"" includes "${text}")
  foreach(line ${includes})
    string(REGEX REPLACE ".*\"([^\"]+)\"" "\\1" header "${line}")
    set(ok FALSE)
    foreach(folder ${ALLOWED})
      string(LENGTH "${folder}/" n)
      string(SUBSTRING "${header}" 0 ${n} prefix)
      if(prefix STREQUAL "${folder}/")
        set(ok TRUE)
        break()
      endif()
    endforeach()
    if(NOT ok)
      # The line number: the newlines before the one that opens the include's line, plus one.
      string(FIND "${text}" "${line}" at)
      string(SUBSTRING "${text}" 0 ${at} before)
      string(REGEX MATCHALL "\n" breaks "${before}")
      list(LENGTH breaks lineNo)
      math(EXPR lineNo "${lineNo} + 1")
      string(REPLACE ";" ", " allowedText "${ALLOWED}")
      message("${ROOT}/${rel}:${lineNo}: error: includes \"${header}\", which ${MODULE} may not use.\n"
              "  Rule: ${MODULE} (layer ${LAYER}) includes only its own headers and those of the modules it uses: "
              "${allowedText}. The layers and each module's uses are declared with td_module() in the "
              "CMakeLists.txt files (docs/architecture.md).")
      math(EXPR problems "${problems} + 1")
    endif()
  endforeach()
endforeach()
if(problems GREATER 0)
  message(FATAL_ERROR "${MODULE}: ${problems} include(s) across the layers")
endif()
file(WRITE "${STAMP}" "")
