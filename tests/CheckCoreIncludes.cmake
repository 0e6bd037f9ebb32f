cmake_minimum_required(VERSION 3.20)

# Include checks over the source folders, run with -DSOURCE_DIR=<repository>
# and -DCHECK=<which>:
#   qt      fails when a source file of the core includes a Qt header or one
#           of ui/;
#   layers  fails when a folder includes from a folder above it. The folders
#           stack as platform < mail < storage < filter < engine < the two
#           front ends cli and ui, which stand side by side and include
#           nothing of each other.
if(NOT DEFINED CHECK)
  set(CHECK qt)
endif()

set(core_folders platform mail storage filter engine)
set(layered_folders ${core_folders} cli ui)
# The folder's height in the stack; both front ends stand on the top floor.
function(folder_rank folder out)
  list(FIND layered_folders "${folder}" rank)
  if(rank GREATER 5)
    set(rank 5)
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# The include lines of every header and source under folder.
function(include_lines folder out)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  set(lines "")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(hit IN LISTS hits)
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
      list(APPEND lines "${name}: ${hit}")
    endforeach()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Fails with failure and the offending lines when there are any, else says
# passed.
function(report offenders failure passed)
  if(offenders)
    list(JOIN offenders "\n" shown)
    message(FATAL_ERROR "${failure}:\n${shown}")
  endif()
  message(STATUS "${passed}")
endfunction()

set(offenders "")
if(CHECK STREQUAL "qt")
  foreach(folder IN LISTS core_folders)
    include_lines(${folder} lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|ui/)")
        list(APPEND offenders "${line}")
      endif()
    endforeach()
  endforeach()
  report("${offenders}" "The core includes Qt or UI headers" "core is free of Qt and UI includes")
elseif(CHECK STREQUAL "layers")
  foreach(folder IN LISTS layered_folders)
    folder_rank(${folder} own)
    include_lines(${folder} lines)
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([a-z]+)/")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      if(target STREQUAL folder OR NOT target IN_LIST layered_folders)
        continue()
      endif()
      folder_rank(${target} other)
      if(other GREATER_EQUAL own)
        list(APPEND offenders "${line}")
      endif()
    endforeach()
  endforeach()
  report("${offenders}" "Includes from a lower folder to a higher one (or between cli and ui)"
         "every include points down: platform < mail < storage < filter < engine < cli, ui")
else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}': qt or layers")
endif()
