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
    qt_add_library(${target} SHARED ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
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
