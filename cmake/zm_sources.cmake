# Helpers shared by the targets.

# QML files are listed relative to the project; the module keeps the file name only.
function(zm_qml_files out files)
    set(result)
    foreach(f IN LISTS files)
        get_filename_component(name ${f} NAME)
        set_source_files_properties(${PROJECT_SOURCE_DIR}/${f} PROPERTIES QT_RESOURCE_ALIAS ${name})
        # A file that declares itself a singleton is registered as one.
        file(STRINGS ${PROJECT_SOURCE_DIR}/${f} singleton REGEX "^pragma Singleton")
        if(singleton)
            set_source_files_properties(${PROJECT_SOURCE_DIR}/${f} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
        endif()
        list(APPEND result ${PROJECT_SOURCE_DIR}/${f})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Our own code builds warning-free: every warning is an error in the targets
# that compile our sources (the libraries, the host, the tests, the benchmarks).
# Qt's generated sources compiled into those targets are not ours; they keep
# warnings as warnings (see zm_relax_generated_sources).
function(zm_strict_warnings target)
    if(ZM_WERROR)
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
    endif()
endfunction()

# One layer library: the C++ sources under the given folders of src/ (globbed,
# so adding a file needs no CMake edit) and the strict warnings. Linked with --no-undefined: a call into a layer the library
# does not link (one above it) fails the library's own link.
function(zm_layer_library target)
    set(globs)
    foreach(dir IN LISTS ARGN)
        list(APPEND globs ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
    endforeach()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
    # The network library's sources live among the data layer's folders
    # (ZM_NET_SOURCES, set before the layers): they belong to zm_net alone.
    if(ZM_NET_SOURCES AND NOT target STREQUAL "zm_net")
        list(REMOVE_ITEM sources ${ZM_NET_SOURCES})
    endif()
    zm_shared_library(${target} ${sources})
endfunction()

# One shared library of ours over the given sources: the include root, the
# link that refuses undefined symbols and the strict warnings.
function(zm_shared_library target)
    qt_add_library(${target} SHARED ${ARGN})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    # The fuzz build (clang) leaves the sanitizer runtime to the executable,
    # so its libraries keep undefined sanitizer symbols.
    if(NOT ZM_FUZZ)
        target_link_options(${target} PRIVATE LINKER:--no-undefined)
    endif()
    # A call from one of our libraries to a function it defines itself binds
    # when the library is linked, not by a symbol lookup in every process
    # that loads it: the loader's lookups were most of a short process's
    # start. Programs are position-independent, so a function's address is
    # the same wherever it is taken.
    target_link_options(${target} PRIVATE LINKER:-Bsymbolic-functions LINKER:-O1)
    zm_strict_warnings(${target})
endfunction()

# The QML files under the given folders of src/, relative to the project.
function(zm_glob_qml out)
    set(globs)
    foreach(dir IN LISTS ARGN)
        list(APPEND globs ${PROJECT_SOURCE_DIR}/src/${dir}/*.qml)
    endforeach()
    file(GLOB_RECURSE files RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${globs})
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# Every folder under the given folders of src/ that holds a header becomes a
# private include directory of `target`: the generated QML type registration
# includes each QML_ELEMENT header by its file name alone.
function(zm_include_header_dirs target)
    set(globs)
    foreach(dir IN LISTS ARGN)
        list(APPEND globs ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
    endforeach()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${globs})
    set(dirs)
    foreach(header IN LISTS headers)
        get_filename_component(dir ${header} DIRECTORY)
        list(APPEND dirs ${dir})
    endforeach()
    list(REMOVE_DUPLICATES dirs)
    target_include_directories(${target} PRIVATE ${dirs})
endfunction()

# Fails the configure step when two of the given QML files (relative to the
# project, from any module) share a file name: a QML type is named by its
# file, and the modules are imported side by side.
function(zm_check_unique_qml_names)
    set(seen_names)
    set(seen_files)
    foreach(f IN LISTS ARGN)
        get_filename_component(name ${f} NAME)
        list(FIND seen_names ${name} at)
        if(at GREATER -1)
            list(GET seen_files ${at} first)
            message(FATAL_ERROR "Two QML files named ${name}: ${first} and ${f}. QML type names must be unique across the modules.")
        endif()
        list(APPEND seen_names ${name})
        list(APPEND seen_files ${f})
    endforeach()
endfunction()
