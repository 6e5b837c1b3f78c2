# Checks every #include "..." of the program's sources against the libraries'
# links: a file may include headers of its own library and of the libraries
# its library reaches through links (which VarnelLayers.cmake keeps
# downward). Besides, no file under src/render includes a header of the CPU
# reference device (rhi/cpu/), whatever its library reaches: a pass names its
# shaders (rhi::shaderByName) and the kernels live in src/shaders. Run as
#   cmake -DSOURCE_DIR=<top> -DGRAPH=<graph file> -P VarnelIncludeCheck.cmake
# The graph file names each library's folder and what it reaches.
cmake_minimum_required(VERSION 3.25)
include(${GRAPH})

# The library whose folders hold `path` (relative to SOURCE_DIR); a library
# is every file of its folder and of the sub-folders it names, not of others.
function(library_of path out)
  get_filename_component(dir "${path}" DIRECTORY)
  foreach(library IN LISTS libraries)
    if(dir IN_LIST folder_${library})
      set(${out} ${library} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.hpp)
list(SORT sources)
set(problems)
foreach(source IN LISTS sources)
  library_of("${source}" own)
  if(own STREQUAL "")
    continue() # the program's entry (src/main.cpp) may include anything
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    if(NOT EXISTS ${SOURCE_DIR}/src/${header})
      continue() # a header beside the file or outside src/
    endif()
    if(source MATCHES "^src/render/" AND header MATCHES "^rhi/cpu/")
      string(CONCAT problem "${source} includes ${header} of the CPU device: a pass names its shaders "
                    "(rhi::shaderByName), whose kernels live in src/shaders")
      list(APPEND problems "${problem}")
      continue()
    endif()
    library_of("src/${header}" theirs)
    if(theirs STREQUAL "")
      list(APPEND problems "${source} includes ${header}, which belongs to no library")
    elseif(NOT theirs STREQUAL own AND NOT theirs IN_LIST reach_${own})
      list(APPEND problems "${source} includes ${header} of ${theirs}, which ${own} does not link")
    endif()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes that go against the libraries' layers:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files include only what their libraries link")
