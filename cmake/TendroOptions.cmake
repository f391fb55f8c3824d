# Compile flags shared by every target of the project.
add_library(tendro_options INTERFACE)
target_compile_options(tendro_options INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_compile_definitions(tendro_options INTERFACE
  QT_NO_FOREACH QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

if(TENDRO_SANITIZE)
  target_compile_options(tendro_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tendro_options INTERFACE -fsanitize=address,undefined)
endif()
