# Run at install time on macOS, once Qt's deployment has copied its frameworks and plugins into
# the bundle. The caller sets `bundle` (the installed .app) and `signing_identity`.
#
# The bundle claims to run on the oldest macOS that every binary in it runs on: Homebrew builds
# Qt for the macOS it runs on, so the frameworks copied in may need a newer system than the
# program itself was built for. Then the whole bundle is signed, since deployment rewrites the
# copied libraries and drops their signatures, and Apple silicon refuses to start an unsigned
# binary. The identity "-" signs ad hoc: enough to run on the machine that built it, not to be
# handed to others. Any other identity (a Developer ID Application certificate in the keychain)
# signs for distribution, as Apple's notary service asks: with the hardened runtime and a secure
# time stamp.

# The globs below stay out of the links in a framework (Versions/Current), whatever the policies of
# the script that includes this one.
cmake_policy(PUSH)
cmake_policy(SET CMP0009 NEW)
set(plist "${bundle}/Contents/Info.plist")
# Where macOS keeps it, unless the PATH names another (the Linux rehearsal's stand-in does).
find_program(plist_buddy PlistBuddy PATHS /usr/libexec REQUIRED NO_CACHE)
execute_process(COMMAND "${plist_buddy}" -c "Print :LSMinimumSystemVersion" "${plist}"
    OUTPUT_VARIABLE minimum OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE candidates LIST_DIRECTORIES false
    "${bundle}/Contents/MacOS/*" "${bundle}/Contents/Frameworks/*" "${bundle}/Contents/PlugIns/*")
foreach(file IN LISTS candidates)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    # Files that are not Mach-O binaries have no build version; vtool says so and is ignored.
    execute_process(COMMAND xcrun vtool -show-build "${file}"
        OUTPUT_VARIABLE build RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0)
        continue()
    endif()
    string(REGEX MATCHALL "minos [0-9.]+" versions "${build}")
    foreach(version IN LISTS versions)
        string(REPLACE "minos " "" version "${version}")
        if(version VERSION_GREATER minimum)
            message(STATUS "${file} needs macOS ${version}")
            set(minimum "${version}")
        endif()
    endforeach()
endforeach()
execute_process(COMMAND "${plist_buddy}" -c "Set :LSMinimumSystemVersion ${minimum}" "${plist}"
    COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "The bundle runs on macOS ${minimum} and later")

# The notices, in Contents/Resources: the project's licence, those of what is compiled into the
# program (app/notices), and Notices/NAME.txt for each framework and library in
# Contents/Frameworks, which Qt's deployment copied in: Qt's for Qt's frameworks; for any other
# library, a notice of app/notices of that name or else the licence files that the Homebrew
# formula holding it keeps in its keg. A library with no notice found stops the installation.
set(resources "${bundle}/Contents/Resources")
set(notices "${resources}/Notices")
file(REMOVE_RECURSE "${notices}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/../LICENSE" DESTINATION "${resources}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/notices/" DESTINATION "${notices}")
execute_process(COMMAND brew --prefix OUTPUT_VARIABLE homebrew OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
file(GLOB copied LIST_DIRECTORIES true "${bundle}/Contents/Frameworks/*")
foreach(item IN LISTS copied)
    # A link names a library that is noticed under its own name.
    if(IS_SYMLINK "${item}")
        continue()
    endif()
    get_filename_component(name "${item}" NAME)
    set(notice "${notices}/${name}.txt")
    if(EXISTS "${notice}")
        continue()
    endif()
    if(name MATCHES "^Qt[A-Za-z0-9]*\\.framework$")
        file(COPY_FILE "${notices}/Qt.txt" "${notice}")
        continue()
    endif()
    set(owners "")
    if(homebrew)
        file(GLOB owners "${homebrew}/opt/*/lib/${name}")
    endif()
    set(licences "")
    if(owners)
        list(GET owners 0 owner)
        get_filename_component(keg "${owner}" DIRECTORY)
        get_filename_component(keg "${keg}" DIRECTORY)
        file(GLOB kept LIST_DIRECTORIES false "${keg}/*")
        foreach(file IN LISTS kept)
            get_filename_component(base "${file}" NAME)
            string(TOUPPER "${base}" base)
            if(base MATCHES "^(LICEN[CS]E|COPYING|COPYRIGHT|NOTICE)")
                list(APPEND licences "${file}")
            endif()
        endforeach()
    endif()
    if(NOT licences)
        message(FATAL_ERROR "No notice for ${name}, which Qt's deployment copied into the bundle: "
            "its Homebrew formula keeps no licence file; write one as app/notices/${name}.txt")
    endif()
    get_filename_component(formula "${keg}" REALPATH)
    file(WRITE "${notice}" "${name}, from ${formula}\n")
    foreach(licence IN LISTS licences)
        file(READ "${licence}" text)
        get_filename_component(base "${licence}" NAME)
        file(APPEND "${notice}" "\n==> ${base}\n\n${text}")
    endforeach()
endforeach()

# Signed inside out, each piece of code before what holds it, since a signature seals what lies
# inside: the plug-ins and the libraries, the frameworks, the agent, then the bundle, which signs
# the program and seals the rest.
if(signing_identity STREQUAL "-")
    set(options "")
else()
    set(options --options runtime --timestamp)
endif()
function(sign path)
    execute_process(COMMAND codesign --force --sign "${signing_identity}" ${options} ${ARGN} "${path}"
        COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(GLOB_RECURSE plugins LIST_DIRECTORIES false "${bundle}/Contents/PlugIns/*.dylib")
file(GLOB libraries LIST_DIRECTORIES false "${bundle}/Contents/Frameworks/*.dylib")
foreach(library IN LISTS plugins libraries)
    if(NOT IS_SYMLINK "${library}")
        sign("${library}")
    endif()
endforeach()
file(GLOB frameworks LIST_DIRECTORIES true "${bundle}/Contents/Frameworks/*.framework")
foreach(framework IN LISTS frameworks)
    sign("${framework}")
endforeach()
# The agent keeps the entitlements its makers gave it, if any.
execute_process(COMMAND "${plist_buddy}" -c "Print :CFBundleExecutable" "${plist}"
    OUTPUT_VARIABLE program OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(GLOB helpers LIST_DIRECTORIES false "${bundle}/Contents/MacOS/*")
foreach(helper IN LISTS helpers)
    get_filename_component(name "${helper}" NAME)
    if(NOT name STREQUAL program)
        sign("${helper}" --preserve-metadata=entitlements)
    endif()
endforeach()
sign("${bundle}")
execute_process(COMMAND codesign --verify --deep --strict --verbose=2 "${bundle}"
    COMMAND_ERROR_IS_FATAL ANY)
cmake_policy(POP)
