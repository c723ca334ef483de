# Warnings as errors for the project's own targets.
function(taplab_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Werror)
  # GCC 12 at -O3 reports out-of-bounds copies inside std::vector and std::string
  # that cannot happen; keep them visible but not fatal.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=restrict
                                             -Wno-error=stringop-overflow)
  endif()
endfunction()
