# Warnings for the project's own targets; errors only where TAPLAB_WERROR
# asks for them (the development and CI presets), never in a user's or a
# packager's build.
option(TAPLAB_WERROR "Treat warnings as errors" OFF)

function(taplab_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
  if(TAPLAB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O3 reports out-of-bounds copies inside std::vector and std::string
    # that cannot happen; keep them visible but not fatal.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=restrict
                                               -Wno-error=stringop-overflow)
    endif()
  endif()
endfunction()
