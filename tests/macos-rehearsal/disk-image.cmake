# What cpack does on a Mac once it has made the disk image, run with -P: reads the configuration
# the build tree wrote, then the project's own, and runs the scripts that finish the image, the
# image being an empty file in the folder STAGING.
include("${config}")
if(CPACK_PROJECT_CONFIG_FILE)
    include("${CPACK_PROJECT_CONFIG_FILE}")
endif()
set(CPACK_PACKAGE_FILES "${staging}/${CPACK_PACKAGE_FILE_NAME}.dmg")
file(WRITE "${CPACK_PACKAGE_FILES}" "")
foreach(script IN LISTS CPACK_POST_BUILD_SCRIPTS)
    include("${script}")
endforeach()
