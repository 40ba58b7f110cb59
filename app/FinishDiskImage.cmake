# Run by CPack on macOS once it has made the disk image, before it copies the image out of its
# staging folder (CPACK_PACKAGE_FILES). The bundle inside is already signed (FinishBundle.cmake).
#
# With a signing identity (CPACK_VESK_SIGNING_IDENTITY, not "-"), the image is signed too. With a
# notary profile as well (CPACK_VESK_NOTARY_PROFILE, stored by `xcrun notarytool
# store-credentials`), the image is sent to Apple's notary service, which checks every signature
# in it, the program's included, and the ticket it issues is stapled to the image, so that
# Gatekeeper finds it even without a network connection. An image is not signed ad hoc: that
# says nothing to another Mac.

if(NOT CPACK_VESK_SIGNING_IDENTITY OR CPACK_VESK_SIGNING_IDENTITY STREQUAL "-")
    return()
endif()
foreach(image IN LISTS CPACK_PACKAGE_FILES)
    if(NOT image MATCHES "\\.dmg$")
        continue()
    endif()
    execute_process(COMMAND codesign --force --sign "${CPACK_VESK_SIGNING_IDENTITY}" --timestamp
        "${image}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND codesign --verify --strict --verbose=2 "${image}"
        COMMAND_ERROR_IS_FATAL ANY)
    if(NOT CPACK_VESK_NOTARY_PROFILE)
        continue()
    endif()

    # notarytool ends with status 0 once Apple has answered, whatever the answer: the verdict is
    # read from its report.
    set(profile --keychain-profile "${CPACK_VESK_NOTARY_PROFILE}")
    execute_process(COMMAND xcrun notarytool submit "${image}" ${profile} --wait
            --output-format json
        OUTPUT_VARIABLE report RESULT_VARIABLE status)
    string(REGEX MATCH "\"status\" *: *\"([^\"]*)\"" ignored "${report}")
    set(verdict "${CMAKE_MATCH_1}")
    string(REGEX MATCH "\"id\" *: *\"([^\"]*)\"" ignored "${report}")
    set(submission "${CMAKE_MATCH_1}")
    if(NOT status EQUAL 0 OR NOT verdict STREQUAL "Accepted")
        if(submission)
            # Apple's log names each file it refused and why.
            execute_process(COMMAND xcrun notarytool log "${submission}" ${profile})
        endif()
        message(FATAL_ERROR "Apple did not notarise ${image}: ${report}")
    endif()
    execute_process(COMMAND xcrun stapler staple "${image}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND xcrun stapler validate "${image}" COMMAND_ERROR_IS_FATAL ANY)
    # Gatekeeper's own judgement of the image, as of one downloaded.
    execute_process(COMMAND spctl --assess --type open --context context:primary-signature
            --verbose=2 "${image}"
        COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "${image} is signed, notarised and stapled")
endforeach()
