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
