# Warnings every target of ours builds with; CI turns them into errors.
add_library(melvo_warnings INTERFACE)
target_compile_options(melvo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wunused -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference
  -Wimplicit-fallthrough $<$<BOOL:${MELVO_WERROR}>:-Werror>)
