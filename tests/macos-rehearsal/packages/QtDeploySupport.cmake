# macdeployqt, run in the installation's prefix: copies Qt's frameworks and plug-ins and a library
# they load into the bundle, as files the stand-in vtool reads (the library needs macOS 15).
set(QT_DEPLOY_PREFIX "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

function(qt_deploy_runtime_dependencies)
    cmake_parse_arguments(PARSE_ARGV 0 arg
        "GENERATE_QT_CONF;VERBOSE;NO_OVERWRITE;NO_APP_STORE_COMPLIANCE;NO_TRANSLATIONS;NO_COMPILER_RUNTIME"
        "EXECUTABLE;BIN_DIR;LIBEXEC_DIR;LIB_DIR;PLUGINS_DIR;QML_DIR"
        "ADDITIONAL_EXECUTABLES;ADDITIONAL_LIBRARIES;ADDITIONAL_MODULES;DEPLOY_TOOL_OPTIONS")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_EXECUTABLE)
        message(FATAL_ERROR "qt_deploy_runtime_dependencies takes no ${arg_UNPARSED_ARGUMENTS}, "
            "and needs an EXECUTABLE")
    endif()
    set(bundle "${arg_EXECUTABLE}")
    if(NOT IS_ABSOLUTE "${bundle}")
        set(bundle "${QT_DEPLOY_PREFIX}/${bundle}")
    endif()
    if(NOT bundle MATCHES "\\.app$" OR NOT IS_DIRECTORY "${bundle}/Contents/MacOS")
        message(FATAL_ERROR "macdeployqt: ${bundle} is no application bundle")
    endif()
    set(binary "Mach-O stand-in\nminos 14.0\n")
    foreach(module Core Gui Widgets Svg)
        set(framework "${bundle}/Contents/Frameworks/Qt${module}.framework")
        file(WRITE "${framework}/Versions/A/Qt${module}" "${binary}")
        file(WRITE "${framework}/Versions/A/Resources/Info.plist" "")
        file(CREATE_LINK A "${framework}/Versions/Current" SYMBOLIC)
        file(CREATE_LINK Versions/Current/Qt${module} "${framework}/Qt${module}" SYMBOLIC)
        file(CREATE_LINK Versions/Current/Resources "${framework}/Resources" SYMBOLIC)
    endforeach()
    file(WRITE "${bundle}/Contents/Frameworks/libpcre2-16.0.dylib" "Mach-O stand-in\nminos 15.0\n")
    file(CREATE_LINK libpcre2-16.0.dylib "${bundle}/Contents/Frameworks/libpcre2-16.dylib" SYMBOLIC)
    foreach(plugin platforms/libqcocoa styles/libqmacstyle imageformats/libqsvg
            iconengines/libqsvgicon)
        file(WRITE "${bundle}/Contents/PlugIns/${plugin}.dylib" "${binary}")
    endforeach()
    file(WRITE "${bundle}/Contents/Resources/qt.conf" "[Paths]\nPlugins = PlugIns\n")
endfunction()
