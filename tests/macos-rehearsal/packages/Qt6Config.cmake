# Homebrew's Qt (qtbase, qtsvg, qttranslations), reduced to what our CMake code uses; a module or
# command missing here is one to check on a Mac before adding it.
set(Qt6_VERSION 6.11.0)
set(Qt6Core_VERSION_MAJOR 6)
set(Qt6Core_VERSION_MINOR 11)
set(QT_SUPPORTED_MIN_MACOS_VERSION 13)
set(qt_prefix ${CMAKE_BINARY_DIR}/qt-stand-in)
set(QT6_INSTALL_PREFIX ${qt_prefix})
set(QT6_INSTALL_PLUGINS share/qt/plugins)
set(QT6_INSTALL_TRANSLATIONS share/qt/translations)
file(WRITE ${qt_prefix}/${QT6_INSTALL_TRANSLATIONS}/qtbase_fr.qm "")

foreach(module IN LISTS Qt6_FIND_COMPONENTS)
    if(NOT module MATCHES "^(Core|Gui|Widgets|Svg|Test)$")
        set(Qt6_FOUND FALSE)
        set(Qt6_NOT_FOUND_MESSAGE "the Mac's Qt stand-in has no module ${module}")
        return()
    endif()
    if(TARGET Qt6::${module})
        continue()
    endif()
    # QtCore was built for macOS 14, as Homebrew's is.
    set(binary ${qt_prefix}/lib/Qt${module}.framework/Versions/A/Qt${module})
    file(WRITE ${binary} "Mach-O stand-in\nminos 14.0\n")
    add_library(Qt6::${module} SHARED IMPORTED)
    set_target_properties(Qt6::${module} PROPERTIES
        FRAMEWORK TRUE
        IMPORTED_LOCATION ${binary}
        INTERFACE_QT_MAJOR_VERSION 6
        COMPATIBLE_INTERFACE_STRING QT_MAJOR_VERSION)
endforeach()

# Qt's tools, as far as CMake runs them while it configures: qtpaths says where the translations
# lie.
foreach(tool moc rcc uic qtpaths)
    if(NOT TARGET Qt6::${tool})
        set(answer "")
        if(tool STREQUAL qtpaths)
            set(answer "[ \"$*\" = '--query QT_INSTALL_TRANSLATIONS' ] && echo '${qt_prefix}/${QT6_INSTALL_TRANSLATIONS}'\n")
        endif()
        file(WRITE ${qt_prefix}/bin/${tool} "#!/bin/sh\n${answer}exit 0\n")
        file(CHMOD ${qt_prefix}/bin/${tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
        add_executable(Qt6::${tool} IMPORTED)
        set_target_properties(Qt6::${tool} PROPERTIES IMPORTED_LOCATION ${qt_prefix}/bin/${tool})
    endif()
endforeach()

# qt_stand_in_check(COMMAND PREFIX): fails on what the command was given and does not take.
macro(qt_stand_in_check command prefix)
    if(${prefix}_UNPARSED_ARGUMENTS OR ${prefix}_KEYWORDS_MISSING_VALUES)
        message(FATAL_ERROR "${command} takes no ${${prefix}_UNPARSED_ARGUMENTS}"
            "${${prefix}_KEYWORDS_MISSING_VALUES}")
    endif()
endmacro()

function(qt_standard_project_setup)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "REQUIRES;SUPPORTS_UP_TO;I18N_SOURCE_LANGUAGE"
        "I18N_TRANSLATED_LANGUAGES")
    qt_stand_in_check(qt_standard_project_setup arg)
    set(CMAKE_AUTOMOC ON PARENT_SCOPE)
    set(CMAKE_AUTOUIC ON PARENT_SCOPE)
endfunction()

function(qt_add_resources target name)
    cmake_parse_arguments(PARSE_ARGV 2 arg "BIG_RESOURCES" "PREFIX;BASE;OUTPUT_TARGETS" "FILES")
    qt_stand_in_check(qt_add_resources arg)
    if(NOT TARGET ${target})
        message(FATAL_ERROR "qt_add_resources: no target ${target}")
    endif()
    foreach(file IN LISTS arg_FILES)
        if(NOT IS_ABSOLUTE ${file})
            set(file ${CMAKE_CURRENT_SOURCE_DIR}/${file})
        endif()
        if(NOT EXISTS ${file})
            message(FATAL_ERROR "qt_add_resources: no file ${file}")
        endif()
    endforeach()
endfunction()

function(qt6_generate_deploy_script)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;NAME;OUTPUT_SCRIPT;CONTENT" "")
    qt_stand_in_check(qt6_generate_deploy_script arg)
    if(NOT arg_OUTPUT_SCRIPT OR (arg_TARGET AND NOT TARGET ${arg_TARGET}))
        message(FATAL_ERROR "qt6_generate_deploy_script: no OUTPUT_SCRIPT, or no target ${arg_TARGET}")
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/deploy-${arg_TARGET}${arg_NAME}.cmake)
    file(GENERATE OUTPUT ${script} CONTENT
        "include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/QtDeploySupport.cmake\")\n${arg_CONTENT}")
    set(${arg_OUTPUT_SCRIPT} ${script} PARENT_SCOPE)
endfunction()
