# Warnings are errors everywhere; hardening flags for every build type.
add_compile_options(-Wall -Wextra -Wpedantic -Werror)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Qt's logging macros in their stream form (qCInfo(category) << ...) leave the macro's variadic
    # part empty, which clang's -Wpedantic reports and GCC accepts.
    add_compile_options(-Wno-gnu-zero-variadic-macro-arguments)
endif()
add_compile_options(-fstack-protector-strong)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT LUMENHARBOR_SANITIZE)
    add_compile_definitions(_FORTIFY_SOURCE=2)
endif()
add_link_options(-Wl,-z,relro,-z,now)

if(LUMENHARBOR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Keep byte arrays and URLs from turning into strings behind our back.
add_compile_definitions(QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)
