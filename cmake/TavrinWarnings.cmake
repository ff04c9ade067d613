# Warnings for the project's own targets (never for third-party code).
add_library(tavrin_warnings INTERFACE)
target_compile_options(tavrin_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                                 -Wold-style-cast -Wcast-align -Woverloaded-virtual)
if(TAVRIN_WARNINGS_AS_ERRORS)
  target_compile_options(tavrin_warnings INTERFACE -Werror)
endif()
