# Helpers shared by the targets.

# QML files are listed relative to the project; the module keeps the file name only.
function(zm_qml_files out files)
    set(result)
    foreach(f IN LISTS files)
        get_filename_component(name ${f} NAME)
        set_source_files_properties(${PROJECT_SOURCE_DIR}/${f} PROPERTIES QT_RESOURCE_ALIAS ${name})
        list(APPEND result ${PROJECT_SOURCE_DIR}/${f})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()
