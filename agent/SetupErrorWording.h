#pragma once

// The setup errors' messages that name the computer or how the program came onto it. On macOS
// they say "ce Mac" and speak of the downloaded file; on every other system, "cet ordinateur"
// and the package the program is installed from. Each system's are in a file of their own,
// which the build chooses: SetupErrorWordingApple.cpp or SetupErrorWordingLinux.cpp.
struct SetupErrorWording {
    const char16_t *checkConnection;
    const char16_t *agentUnavailable;
};

// The wording of the system this program is built for.
extern const SetupErrorWording setupErrorWording;
