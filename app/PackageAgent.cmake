# Read by cpack before it makes each package. The package ships the agent that
# `cpack -D VESK_PRINT_AGENT=...` names, or else the one the build was configured with, or else
# the stand-in; its name, what it conflicts with and its description follow. The bundle that
# macOS packages holds the agent chosen when the build was configured.
if(NOT DEFINED VESK_PRINT_AGENT OR CPACK_SYSTEM_NAME STREQUAL "Darwin")
    set(VESK_PRINT_AGENT "${CPACK_VESK_PRINT_AGENT}")
endif()
if(VESK_PRINT_AGENT)
    set(CPACK_PACKAGE_NAME vesk-print-agent-setup)
    set(CPACK_DEBIAN_PACKAGE_CONFLICTS vesk-print-agent-setup-demo)
else()
    set(CPACK_PACKAGE_NAME vesk-print-agent-setup-demo)
    set(CPACK_DEBIAN_PACKAGE_CONFLICTS vesk-print-agent-setup)
    if(NOT CPACK_PACKAGE_DESCRIPTION MATCHES "demonstration package")
        string(APPEND CPACK_PACKAGE_DESCRIPTION "${CPACK_VESK_DEMO_NOTE}")
    endif()
endif()
if(CPACK_SYSTEM_NAME STREQUAL "Darwin")
    # What a Mac user sees in Downloads, in the Finder's sidebar and as the image window's title:
    # the program's own name, which the bundle inside bears too, and, for an image that holds the
    # stand-in agent, which pairs with nothing and installs no service, that it is a
    # demonstration, as the Debian package's name says it.
    set(volume "${CPACK_VESK_DISPLAY_NAME}")
    if(NOT VESK_PRINT_AGENT)
        string(APPEND volume " (démonstration)")
    endif()
    set(CPACK_PACKAGE_FILE_NAME "${volume} ${CPACK_PACKAGE_VERSION}")
    set(CPACK_DMG_VOLUME_NAME "${volume}")
else()
    # A package links the libraries of the release it is built on, so its version says which
    # release that is, as Debian does for one version built for several releases: 0.1.0-1~deb12u1
    # and 0.1.0-1~deb13u1, which sort before a plain 0.1.0-1 and in the order of the releases, so
    # that a system upgraded from 12 to 13 takes the package for 13. The release is the build
    # machine's (`-D VESK_OS_RELEASE=FILE` reads another file). The file name says it in words
    # that a download keeps: GitHub's release files turn a tilde into a dot.
    if(NOT VESK_OS_RELEASE)
        set(VESK_OS_RELEASE /etc/os-release)
    endif()
    set(release_id "")
    set(release_version "")
    if(EXISTS "${VESK_OS_RELEASE}")
        file(STRINGS "${VESK_OS_RELEASE}" lines REGEX "^(ID|VERSION_ID)=")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^([A-Z_]+)=\"?([^\"]*)\"?$" "\\1;\\2" pair "${line}")
            list(GET pair 0 key)
            list(GET pair 1 value)
            if(key STREQUAL "ID")
                set(release_id "${value}")
            else()
                set(release_version "${value}")
            endif()
        endforeach()
    endif()
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
    set(system Linux)
    if(release_id STREQUAL "debian" AND release_version MATCHES "^[0-9]+$")
        string(APPEND CPACK_DEBIAN_PACKAGE_RELEASE "~deb${release_version}u1")
        set(system "debian${release_version}")
    endif()
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(architecture)
        set(CPACK_DEBIAN_FILE_NAME
            "${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}-1_${system}_${architecture}.deb")
    endif()
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${system}")
endif()
# The installation that cpack runs ships that agent, and puts the package's documents in the
# package's folder.
set(CPACK_CUSTOM_INSTALL_VARIABLES "VESK_PRINT_AGENT=${VESK_PRINT_AGENT}")
