# Shared build helpers: warnings as errors for our own code, sources gathered per folder.

# GCC 12 at -O2 reports maybe-uninitialized falsely inside std::optional<std::any>: kept as a
# warning, not an error.
function(valdora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                         -Wno-missing-field-initializers -Wno-error=maybe-uninitialized)
endfunction()

# Collects the .cc files of a folder (not recursive), so adding a unit needs no build edit.
function(valdora_sources out dir)
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cc)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
