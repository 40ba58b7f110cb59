# macOS on Apple silicon, as seen from Linux: CMake takes the Apple branches and writes a Mac's
# build files. Debian's clang identifies itself for that target; nothing is linked, so the
# compilers are not tried.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(CMAKE_OSX_ARCHITECTURES arm64)
foreach(language C CXX OBJCXX)
    set(CMAKE_${language}_COMPILER_TARGET arm64-apple-macos)
    set(CMAKE_${language}_COMPILER_WORKS TRUE)
endforeach()
set(CMAKE_C_COMPILER /usr/bin/clang)
set(CMAKE_CXX_COMPILER /usr/bin/clang++)
set(CMAKE_OBJCXX_COMPILER /usr/bin/clang++)
