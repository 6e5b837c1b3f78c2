include(${CMAKE_CURRENT_LIST_DIR}/VarnelLayers.cmake)

# Compiler flags shared by every target. Floating point must repeat bit for
# bit across builds: no contraction into FMA, no fast-math, no host-specific
# instruction sets.
add_compile_options(
  -ffp-contract=off
  -fno-fast-math
  -Wall -Wextra -Wno-missing-field-initializers
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
if(VARNEL_WERROR)
  add_compile_options(-Werror)
endif()
# x86-64 does single precision in SSE registers, so there is no excess
# precision to guard against; other targets are not supported.
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  message(FATAL_ERROR "Varnel's bit-exact maths is only checked on x86-64")
endif()

if(VARNEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VARNEL_TSAN)
  if(VARNEL_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer do not build together")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The libraries' files compiled in batches (unity builds): each batch parses
# the headers its files share once, which is most of a file's compile time.
# A file's names at namespace scope (anonymous namespaces and static
# functions included) must therefore differ from those of the other files of
# its library. The code generated for a function is the same either way
# (floating point is not contracted, and stays bit for bit).
option(VARNEL_UNITY "Compile each library's files in batches (unity builds)" ON)
set(VARNEL_UNITY_BATCH 8 CACHE STRING "Library files compiled together in one batch of a unity build")
function(varnel_unity target)
  if(VARNEL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VARNEL_UNITY_BATCH})
    # GCC takes every file but a batch's first for a header, where a class
    # whose member's type lies in an anonymous namespace is a mistake; in a
    # source file it is not.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Adds a static library for one area of the program: every .cpp file in the
# calling folder (not its sub-folders) and in each of the sub-folders named
# by FOLDERS, plus any SOURCES named. A folder of headers alone makes an
# interface library. Every library has its place in VARNEL_LAYERS
# (cmake/VarnelLayers.cmake), which its DEPS must respect.
function(varnel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;FOLDERS" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB in_folder CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND found ${in_folder})
  endforeach()
  if(found OR ARG_SOURCES)
    add_library(${name} STATIC ${found} ${ARG_SOURCES})
    varnel_unity(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  varnel_register_library(${name} ${ARG_FOLDERS})
endfunction()

# The fuzz build instruments every library for coverage.
if(VARNEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
