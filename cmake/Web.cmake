# A build through emscripten (scripts/build-web.sh).

# The core throws its errors as exceptions, which emscripten only catches
# when every part is built for it; WebAssembly's own exceptions, since
# emscripten's older JavaScript ones slow every call that may throw.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# The header-only libraries of the native build, for a build through
# emscripten, whose compiler must not see the host's /usr/include as a whole
# (its C library's headers would shadow emscripten's own): each library's
# folder is linked into a folder of its own, which is searched alone.
set(CHIRPOMAT_HOST_INCLUDE /usr/include CACHE PATH "Where the host's nlohmann and toml++ headers lie")
set(web_headers ${CMAKE_BINARY_DIR}/host-headers)
foreach(folder nlohmann toml++)
    if(NOT EXISTS ${CHIRPOMAT_HOST_INCLUDE}/${folder})
        message(FATAL_ERROR "${CHIRPOMAT_HOST_INCLUDE}/${folder} is missing: run scripts/install-deps.sh")
    endif()
    if(NOT EXISTS ${web_headers}/${folder})
        file(MAKE_DIRECTORY ${web_headers})
        file(CREATE_LINK ${CHIRPOMAT_HOST_INCLUDE}/${folder} ${web_headers}/${folder} SYMBOLIC)
    endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${web_headers})
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
target_include_directories(tomlplusplus::tomlplusplus SYSTEM INTERFACE ${web_headers})
