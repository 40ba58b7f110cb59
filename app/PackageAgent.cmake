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
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}")
# The installation that cpack runs ships that agent, and puts the package's documents in the
# package's folder.
set(CPACK_CUSTOM_INSTALL_VARIABLES "VESK_PRINT_AGENT=${VESK_PRINT_AGENT}")
