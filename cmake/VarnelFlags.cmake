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

# LLVM's linker where there is one (not for the Windows cross build): it
# links the sanitized test programs about five times faster than GNU ld. The
# code linked is the same.
if(NOT WIN32)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VARNEL_HAS_LLD)
  if(VARNEL_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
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

# Compiles a target's .cpp files of the source tree in batches of `size`:
# each batch is a file in the build folder that includes its sources by
# paths relative to itself. CMake's own unity builds include them by
# absolute paths, which put the checkout's folder into every batch, so that
# the compiler cache shared between checkouts (CCACHE_BASEDIR) never found
# a batch compiled in another checkout, nor CI's clone one compiled here.
# Call it once all the target's sources are given.
function(varnel_batch_sources target size)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.batches)
  set(kept)
  set(batched)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      list(APPEND kept ${source})
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE in_tree)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE generated)
    if(in_tree AND NOT generated AND path MATCHES "\\.cpp$")
      list(APPEND batched ${path})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  list(LENGTH batched count)
  set(first 0)
  set(made)
  while(first LESS count)
    list(SUBLIST batched ${first} ${size} files)
    list(LENGTH files in_batch)
    if(in_batch EQUAL 1)
      list(APPEND kept ${files})
    else()
      math(EXPR number "${first} / ${size}")
      set(text "/* Made by CMake (varnel_batch_sources): ${target}'s files ${first} on. */\n")
      foreach(file IN LISTS files)
        file(RELATIVE_PATH relative ${dir} ${file})
        string(APPEND text "#include \"${relative}\"\n")
      endforeach()
      set(batch ${dir}/batch_${number}.cpp)
      # Written only when its text changes, so that a new configure does not
      # make every batch out of date.
      file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
      list(APPEND made ${batch})
    endif()
    math(EXPR first "${first} + ${size}")
  endwhile()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${made})
endfunction()

# A library's files in batches (VARNEL_UNITY); its own sources stay in its
# property VARNEL_SOURCES either way.
function(varnel_unity target)
  get_target_property(sources ${target} SOURCES)
  set_property(TARGET ${target} PROPERTY VARNEL_SOURCES ${sources})
  if(VARNEL_UNITY)
    varnel_batch_sources(${target} ${VARNEL_UNITY_BATCH})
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
