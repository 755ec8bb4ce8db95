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
    zm_unity_batches(${target})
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

# Qt's generated glue (moc code, QML type registrations, compiled QML
# caches) runs once per call into QML or a signal, never in a loop of ours,
# and holds none of our rules: the Release build compiles it at -O1 (a fifth
# less time than -O2), the sanitizer build without UBSan's checks and line
# tables (a third less time; AddressSanitizer stays, as the precompiled
# header requires).
function(zm_glue_options target)
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -O1)
    elseif(ZM_SANITIZE)
        set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES
            COMPILE_OPTIONS "-fno-sanitize=undefined;-g0")
    endif()
endfunction()

# The QML type registrations of a module of hundreds of types run only
# while the module loads, and their compiles are mostly Qt's templates
# instantiated for each type: Release compiles them at -O0, without the
# target's precompiled header (built at -O2, which an -O0 compile refuses),
# two fifths less time than -O1 with it (a small file, as a module's byte
# code, gains more from the header than from -O0). The library's own code
# links first (zm_unity_batches_now), so where such a file instantiates a
# template the library's code uses too, the optimised copy is the one the
# library keeps. The sanitizer build treats them as the other glue.
function(zm_load_time_glue_options target)
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -O0 ZM_NO_PCH ON)
    else()
        zm_glue_options(${target} ${ARGN})
    endif()
endfunction()

# The QML type registrations of `target` compile in ZM_QML_TYPE_SLOTS
# compiles, one per slot of the file qmltyperegistrar wrote (see
# scripts/qmltyperegistrar-slots.in); the file itself is not compiled. Call
# after qt_add_qml_module.
function(zm_qml_type_slots target)
    get_target_property(bin ${target} BINARY_DIR)
    string(TOLOWER "${target}_qmltyperegistrations.cpp" name)
    set(shims)
    math(EXPR last "${ZM_QML_TYPE_SLOTS} - 1")
    foreach(slot RANGE 0 ${last})
        set(shim ${bin}/zm_qml_type_slots/${target}_${slot}.cpp)
        zm_write_if_changed(${shim} "#define ZM_QML_TYPE_SLOT ${slot}\n#include \"../${name}\"\n")
        list(APPEND shims ${shim})
    endforeach()
    set_source_files_properties(${bin}/${name} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    set_source_files_properties(${shims} TARGET_DIRECTORY ${target} PROPERTIES
        SKIP_AUTOGEN ON SKIP_UNITY_BUILD_INCLUSION ON)
    zm_load_time_glue_options(${target} ${shims})
    target_sources(${target} PRIVATE ${shims})
endfunction()

# The moc compilation of `target` (AUTOMOC's one file including every
# moc_*.cpp of the target) compiles in ZM_MOC_SLOTS compiles, each
# including a share of the moc files (scripts/moc-slots.py, run at build
# time after AUTOMOC); the file itself is not compiled.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
    set(ZM_MOC_SLOTS 2)
else()
    set(ZM_MOC_SLOTS 4)
endif()
function(zm_moc_slots target)
    get_target_property(bin ${target} BINARY_DIR)
    set(mocs ${bin}/${target}_autogen/mocs_compilation.cpp)
    set(dir ${bin}/zm_moc_slots)
    set(shares)
    math(EXPR last "${ZM_MOC_SLOTS} - 1")
    foreach(slot RANGE 0 ${last})
        list(APPEND shares ${dir}/${target}_${slot}.cpp)
    endforeach()
    add_custom_command(OUTPUT ${shares}
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/moc-slots.py
            ${mocs} ${dir} ${target} ${ZM_MOC_SLOTS}
        DEPENDS ${mocs} ${PROJECT_SOURCE_DIR}/scripts/moc-slots.py ${PROJECT_SOURCE_DIR}/scripts/build_files.py
        COMMENT "Cutting the moc compilation of ${target} into slots"
        VERBATIM)
    set_source_files_properties(${mocs} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    set_source_files_properties(${shares} TARGET_DIRECTORY ${target} PROPERTIES
        GENERATED ON SKIP_AUTOGEN ON SKIP_UNITY_BUILD_INCLUSION ON)
    zm_glue_options(${target} ${shares})
    target_sources(${target} PRIVATE ${shares})
endfunction()

# With Clang, each library precompiles the standard, Qt, JSON and Boost big-integer headers
# most of its files include (QCoro's with CORO, the QML registration headers
# with QML), and every compile of it loads them instead of parsing them: a
# quarter of a batch's time. scripts/precompile.py compiles the header with
# the flags of the target's first unity batch, read from
# compile_commands.json, and writes a digest beside it that the compiler
# cache hashes instead of the header's bytes (which hold the checkout's
# paths), so other checkouts still share the cache.
option(ZM_PCH "Precompiled headers (Clang)" ON)
function(zm_precompile target)
    if(NOT ZM_PCH OR NOT ZM_UNITY OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    set(headers algorithm functional memory optional vector QByteArray QDateTime QHash QList QObject
        QRegularExpression QSet QString QStringList QVariant nlohmann/json.hpp boost/multiprecision/cpp_int.hpp)
    if("CORO" IN_LIST ARGN)
        list(APPEND headers QCoro/QCoroTask)
    endif()
    if("QML" IN_LIST ARGN)
        list(APPEND headers QtQml/qqml.h QtQml/qqmlregistration.h QQmlEngine QAbstractListModel)
    endif()
    set(text "// Generated by zm_precompile: the headers ${target} precompiles.\n#pragma once\n")
    foreach(h IN LISTS headers)
        string(APPEND text "#include <${h}>\n")
    endforeach()
    get_target_property(bin ${target} BINARY_DIR)
    zm_write_if_changed(${bin}/zm_pch/${target}.h "${text}")
    zm_precompiled_header(${target} ${bin}/zm_pch/${target}.h ${bin}/zm_unity/${target}/0.cpp)
endfunction()

# `target` loads `header` precompiled with the flags of its source
# `reference` (see zm_precompile).
function(zm_precompiled_header target header reference)
    get_target_property(bin ${target} BINARY_DIR)
    get_filename_component(name ${header} NAME_WE)
    set(pch ${bin}/zm_pch/${name}.pch)
    add_custom_command(OUTPUT ${pch} ${pch}.sum
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/precompile.py
            ${CMAKE_BINARY_DIR}/compile_commands.json ${reference} ${header} ${pch} ${PROJECT_SOURCE_DIR}
        DEPENDS ${header} ${PROJECT_SOURCE_DIR}/scripts/precompile.py ${PROJECT_SOURCE_DIR}/scripts/build_files.py
            ${CMAKE_BINARY_DIR}/compile_commands.json
        DEPFILE ${pch}.d
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        COMMENT "Precompiling the common headers of ${target}"
        VERBATIM)
    add_custom_target(${target}_pch DEPENDS ${pch})
    add_dependencies(${target} ${target}_pch)
    # Relative to the build folder, where every compile runs. An option of
    # each source rather than of the target, so that a source marked
    # ZM_NO_PCH (zm_load_time_glue_options) compiles without it.
    file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${pch})
    set_target_properties(${target} PROPERTIES ZM_PCH_OPTION "-include-pch;${rel}")
    cmake_language(EVAL CODE "cmake_language(DEFER CALL zm_apply_pch [[${target}]])")
endfunction()

# Gives every C++ source `target` compiles, but those marked ZM_NO_PCH, the
# option that loads the target's precompiled header (see
# zm_precompiled_header). Runs deferred, after the unity batches are
# written; AUTOMOC's moc compilation, which CMake adds only when it
# generates the build, is named by its path. A source Qt adds after this
# runs compiles without the header, which only costs it time.
function(zm_apply_pch target)
    get_target_property(option ${target} ZM_PCH_OPTION)
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    get_target_property(bin ${target} BINARY_DIR)
    list(APPEND sources ${bin}/${target}_autogen/mocs_compilation.cpp)
    foreach(s IN LISTS sources)
        if(NOT s MATCHES "\\.(cpp|cxx|cc)$" OR s MATCHES "^\\$<")
            continue()
        endif()
        if(NOT IS_ABSOLUTE ${s})
            if(s MATCHES "^\\.rcc/" OR s MATCHES "_autogen/")
                set(s ${bin}/${s})
            else()
                set(s ${target_dir}/${s})
            endif()
        endif()
        get_source_file_property(header_only ${s} TARGET_DIRECTORY ${target} HEADER_FILE_ONLY)
        get_source_file_property(no_pch ${s} TARGET_DIRECTORY ${target} ZM_NO_PCH)
        if(header_only OR no_pch)
            continue()
        endif()
        set_property(SOURCE ${s} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${option})
    endforeach()
endfunction()

# ---- Unity batches -------------------------------------------------------
# Each batch of C++ files of one target is one compile: the Qt, JSON and
# Boost headers are parsed, and the templates they use instantiated, once per
# batch. We write the batch files ourselves instead of CMake's UNITY_BUILD:
# they include their sources by paths relative to the checkout (our files)
# or to the build folder (Qt's generated QML caches), so a fresh clone in
# another folder compiles the same text and hits the compiler cache.
#
# Our files are cut into batches by cost, not by count: by their size in
# bytes up to ZM_UNITY_BATCH_BYTES. The generated QML caches (cheap per byte,
# and not there yet when the build is first configured) go
# ZM_UNITY_GENERATED_BATCH_FILES to a batch, so their batches are the same
# on every configure. A batch never spans two top-level areas
# (src/data/<area>/, tests/<area>/...) once it is half full, so a file added
# to one area shifts few other batches. A target may set its own budget in
# its ZM_UNITY_BATCH_BYTES property. Files with SKIP_UNITY_BUILD_INCLUSION, and
# files with compile options of their own, and targets with a single file,
# compile alone.
set(ZM_UNITY_BATCH_BYTES 180000 CACHE STRING "Bytes of our own sources per unity batch")
# An optimised compile holds about half the memory of a sanitizer compile of
# the same batch but spends most of its time inlining and optimising what
# the headers define, once per batch: the Release build puts two budgets
# into one batch, which saves about a fifth of its time and keeps each
# compile under about 1.4 GB.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
    set(ZM_UNITY_BATCH_PERCENT_DEFAULT 200)
else()
    set(ZM_UNITY_BATCH_PERCENT_DEFAULT 100)
endif()
set(ZM_UNITY_BATCH_PERCENT ${ZM_UNITY_BATCH_PERCENT_DEFAULT} CACHE STRING
    "Per cent of each target's unity budget a batch holds in this build")
set(ZM_UNITY_GENERATED_BATCH_FILES 16 CACHE STRING "Generated QML cache sources per unity batch")

# The area of a file for batching: its first two folders below the root it
# is relative to ("src/data/backup/x.cpp" -> "src/data/backup").
function(zm_unity_area out rel)
    string(REGEX MATCH "^[^/]+/[^/]+/[^/]+/" area "${rel}")
    if(NOT area)
        string(REGEX MATCH "^[^/]+/[^/]+/" area "${rel}")
    endif()
    set(${out} "${area}" PARENT_SCOPE)
endfunction()

# Writes `path` with `content` unless it already holds exactly that (an
# unchanged batch keeps its time stamp, so nothing recompiles).
function(zm_write_if_changed path content)
    if(EXISTS ${path})
        file(READ ${path} old)
        if(old STREQUAL content)
            return()
        endif()
    endif()
    file(WRITE ${path} "${content}")
endfunction()

# Groups `files` (absolute, sorted) relative to `root` into batch files
# named <prefix><n>.cpp under the target's unity folder, each up to `budget`
# bytes (or files, when `budget_is_count`); appends the batch files to the
# list named by `out_batches`.
function(zm_unity_write_batches target prefix root budget budget_is_count out_batches files)
    set(batches ${${out_batches}})
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/zm_unity/${target})
    set(index 0)
    set(content "")
    set(bytes 0)
    set(area "")
    math(EXPR half "${budget} / 2")
    foreach(f IN LISTS files)
        file(RELATIVE_PATH rel ${root} ${f})
        zm_unity_area(file_area "${rel}")
        if(budget_is_count)
            set(size 1)
        else()
            file(SIZE ${f} size)
        endif()
        math(EXPR next "${bytes} + ${size}")
        set(cut OFF)
        if(content AND next GREATER budget)
            set(cut ON)
        elseif(content AND NOT file_area STREQUAL area AND bytes GREATER_EQUAL half)
            set(cut ON)
        endif()
        if(cut)
            zm_write_if_changed(${dir}/${prefix}${index}.cpp "${content}")
            list(APPEND batches ${dir}/${prefix}${index}.cpp)
            math(EXPR index "${index} + 1")
            set(content "")
            set(next ${size})
        endif()
        string(APPEND content "#include \"${rel}\"\n")
        set(bytes ${next})
        set(area "${file_area}")
    endforeach()
    if(content)
        zm_write_if_changed(${dir}/${prefix}${index}.cpp "${content}")
        list(APPEND batches ${dir}/${prefix}${index}.cpp)
    endif()
    set(${out_batches} ${batches} PARENT_SCOPE)
endfunction()

# Puts the C++ sources of `target` into unity batches (see above). Runs at
# the end of the directory that defines the target (cmake_language(DEFER)),
# after Qt has added its generated QML caches.
function(zm_unity_batches target)
    # The deferred call expands its arguments when it runs: bake the name in.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL zm_unity_batches_now [[${target}]])")
endfunction()

function(zm_unity_batches_now target)
    if(NOT ZM_UNITY)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    set(ours)
    set(generated)
    foreach(s IN LISTS sources)
        if(NOT s MATCHES "\\.(cpp|cxx|cc)$")
            continue()
        endif()
        if(NOT IS_ABSOLUTE ${s})
            if(s MATCHES "^\\.rcc/" OR s MATCHES "_autogen/")
                set(s ${CMAKE_CURRENT_BINARY_DIR}/${s})
            else()
                set(s ${target_dir}/${s})
            endif()
        endif()
        # A file with options of its own compiles alone, with them.
        get_source_file_property(skip ${s} SKIP_UNITY_BUILD_INCLUSION)
        get_source_file_property(options ${s} COMPILE_OPTIONS)
        if(skip OR options)
            continue()
        endif()
        string(FIND "${s}" "${PROJECT_SOURCE_DIR}/" in_source)
        string(FIND "${s}" "${PROJECT_BINARY_DIR}/" in_binary)
        if(in_binary EQUAL 0 AND s MATCHES "/\\.rcc/qmlcache/.*_qml\\.cpp$")
            list(APPEND generated ${s})
        elseif(in_source EQUAL 0 AND in_binary LESS 0)
            list(APPEND ours ${s})
        endif()
    endforeach()
    list(LENGTH ours count)
    if(count LESS 2)
        set(ours)
    endif()
    list(SORT ours)
    list(SORT generated)
    get_target_property(budget ${target} ZM_UNITY_BATCH_BYTES)
    if(NOT budget)
        set(budget ${ZM_UNITY_BATCH_BYTES})
    endif()
    # A target whose optimised compiles stay small takes a larger share in
    # Release (its ZM_UNITY_RELEASE_PERCENT property).
    set(percent ${ZM_UNITY_BATCH_PERCENT})
    get_target_property(release_percent ${target} ZM_UNITY_RELEASE_PERCENT)
    if(release_percent AND CMAKE_BUILD_TYPE STREQUAL "Release")
        set(percent ${release_percent})
    endif()
    math(EXPR budget "${budget} * ${percent} / 100")
    set(batches)
    zm_unity_write_batches(${target} "" ${PROJECT_SOURCE_DIR} ${budget} OFF batches "${ours}")
    set(qml_batches)
    zm_unity_write_batches(${target} "qml_" ${PROJECT_BINARY_DIR} ${ZM_UNITY_GENERATED_BATCH_FILES} ON qml_batches
        "${generated}")
    if(qml_batches)
        zm_glue_options(${target} ${qml_batches})
    endif()
    if(NOT batches AND NOT qml_batches)
        return()
    endif()
    set_source_files_properties(${ours} ${generated} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    # Our batches first, the generated code last: objects link in this
    # order, and of a template instantiated both in our code (-O2) and in
    # the glue (-O1 or -O0), the linker keeps the first copy.
    get_target_property(sources ${target} SOURCES)
    set_property(TARGET ${target} PROPERTY SOURCES ${batches} ${sources} ${qml_batches})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
endfunction()

# Every target of this tree that runs AUTOMOC runs it through
# scripts/moc-lean.in, which leaves the compiler's own include directories
# out of moc's search path (moc read the whole standard library behind each
# header: most of the build's moc time). Call once, at the end of the top
# CMakeLists.txt, deferred so that it also sees the targets Qt's finalizers
# add.
function(zm_lean_moc_everywhere)
    get_target_property(real_moc Qt6::moc IMPORTED_LOCATION)
    if(NOT real_moc)
        get_target_property(real_moc Qt6::moc IMPORTED_LOCATION_NONE)
    endif()
    set(ZM_REAL_MOC ${real_moc})
    list(JOIN CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES " " ZM_MOC_SKIPPED_DIRS)
    configure_file(${PROJECT_SOURCE_DIR}/scripts/moc-lean.in ${CMAKE_BINARY_DIR}/moc-lean @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(dirs ${PROJECT_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
                continue()
            endif()
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc)
                set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc-lean)
            endif()
        endforeach()
    endwhile()
endfunction()
