set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In GCC 12 these misfire inside std::string and std::variant. The linter looks for uninitialised values instead.
    add_compile_options(-Wno-restrict -Wno-maybe-uninitialized)
else()
    # C++20 allows an empty variadic macro argument, which clang 14 still calls an extension.
    add_compile_options(-Wno-gnu-zero-variadic-macro-arguments)
endif()

if(LUMETRA_SANITIZERS)
    add_compile_options(-fsanitize=${LUMETRA_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${LUMETRA_SANITIZERS})
else()
    add_link_options(LINKER:--no-undefined)
endif()

# The sloppiness lets ccache work with precompiled headers.
find_program(CCACHE ccache)
if(CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE})
    add_compile_options($<$<CXX_COMPILER_ID:GNU>:-fpch-preprocess>)
endif()

# Nearly every file needs these. None of them is ours, so that editing a header never rebuilds them.
set(LUMETRA_COMMON_HEADERS
    <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <functional> <map> <memory> <mutex> <optional> <span>
    <string> <variant> <vector>
    <boost/exception/get_error_info.hpp> <boost/exception/info.hpp> <boost/iterator/indirect_iterator.hpp>
    <boost/smart_ptr/intrusive_ptr.hpp> <boost/throw_exception.hpp>)

# Sets `variable` to the C++ sources in and below `folder`.
function(lumetra_sources variable folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()
