# Shared build helpers: warnings as errors for our own code, sources gathered per folder.

# GCC 12 at -O2 reports maybe-uninitialized falsely inside std::optional<std::any>: kept as a
# warning, not an error. Warnings are errors under gcc, the compiler of every regular build; the
# clang fuzz build only reports them.
function(valdora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                         -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Werror -Wno-error=maybe-uninitialized)
    # A unity source includes the .cc files, so gcc takes a coroutine frame that holds a type of
    # a file's anonymous namespace for a header type with internal linkage: a false warning there.
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity)
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
endfunction()

# Collects the .cc files of a folder (not recursive), so adding a unit needs no build edit.
function(valdora_sources out dir)
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cc)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# In the release preset (VALDORA_PRECOMPILE_HEADERS), parsing the toolkit headers is a large part
# of each compile: a target precompiles them (HEADERS ...) or reuses another's (FROM target), so
# the toolkit targets parse them once, in engine.
function(valdora_precompiled_headers target)
  if(NOT VALDORA_PRECOMPILE_HEADERS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FROM" "HEADERS")
  if(arg_FROM)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${arg_FROM})
  else()
    list(TRANSFORM arg_HEADERS REPLACE "^<(.*)>$" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>")
    target_precompile_headers(${target} PRIVATE ${arg_HEADERS})
  endif()
  # Through a precompiled header, gcc 12 reports inlined std::string concatenation as out of
  # bounds (a false array-bounds warning of the library's own code): kept as a warning.
  target_compile_options(${target} PRIVATE -Wno-error=array-bounds)
endfunction()
