// A stand-in for the print agent, for development and demonstration. It speaks the agent's
// command line (`status --json`, `pair CODE`, `install`), keeps what it is told in a small
// state file, and does no network and starts no service.
//
// VESK_STANDIN_SCENARIO makes it answer as the real agent does in trouble:
//   refused, rate-limited, unreachable  a failed `pair` with the agent's own phrase
//   install-fails                       a failed `install`
//   repair-needed                       `status` reports a pairing that must be replaced
//   slow                                every command takes three seconds
//
// VESK_STANDIN_DELAY_MS, a number of milliseconds, sets how long every command takes instead.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string scenario() {
    const char *value = std::getenv("VESK_STANDIN_SCENARIO");
    return value != nullptr ? value : "";
}

fs::path stateFile() {
    fs::path base;
    if (const char *state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/')
        base = state;
    else if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0')
        base = fs::path(home) / ".local" / "state";
    else
        base = fs::temp_directory_path();
    return base / "vesk-print-agent" / "state";
}

struct State {
    bool paired = false;
    bool service = false;
};

State load() {
    State state;
    std::ifstream in(stateFile());
    for (std::string line; std::getline(in, line);) {
        if (line == "paired")
            state.paired = true;
        else if (line == "service")
            state.service = true;
    }
    return state;
}

bool save(const State &state) {
    std::error_code error;
    fs::create_directories(stateFile().parent_path(), error);
    const fs::path temporary = stateFile().string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (state.paired)
            out << "paired\n";
        if (state.service)
            out << "service\n";
        if (!out.flush())
            error = std::make_error_code(std::errc::io_error);
    }
    if (!error)
        fs::rename(temporary, stateFile(), error);
    if (error)
        std::cerr << "error: cannot write " << stateFile() << '\n';
    return !error;
}

void pause(std::chrono::milliseconds usual) {
    if (const char *delay = std::getenv("VESK_STANDIN_DELAY_MS"); delay != nullptr) {
        char *end = nullptr;
        const long milliseconds = std::strtol(delay, &end, 10);
        if (*delay != '\0' && *end == '\0' && milliseconds >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            return;
        }
    }
    std::this_thread::sleep_for(scenario() == "slow" ? std::chrono::seconds(3) : usual);
}

int status(bool json) {
    pause(std::chrono::milliseconds(0));
    const State state = load();
    const bool repair = scenario() == "repair-needed";
    if (!json) {
        std::cout << (state.paired || repair ? "Paired" : "Not paired") << '\n'
                  << "Service: " << (state.service ? "installed" : "not installed") << '\n';
        return 0;
    }
    std::cout << "{\"paired\":" << (state.paired || repair ? "true" : "false");
    if (repair)
        std::cout << R"(,"state":"repair-needed")";
    else if (state.paired)
        std::cout << R"(,"state":"connected")";
    std::cout << ",\"service\":" << (state.service ? "true" : "false") << "}\n";
    return 0;
}

bool wellFormed(std::string_view code) {
    constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    if (code.size() != 8)
        return false;
    for (const char c : code) {
        if (alphabet.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

int pair(std::string_view code) {
    std::cout << "Pairing with Vesk..." << '\n';
    pause(std::chrono::milliseconds(800));
    const std::string trouble = scenario();
    if (trouble == "refused" || !wellFormed(code)) {
        std::cerr << "error: Pairing refused by Vesk." << '\n';
        return 1;
    }
    if (trouble == "rate-limited") {
        std::cerr << "error: Too many attempts. Try again later." << '\n';
        return 1;
    }
    if (trouble == "unreachable") {
        std::cerr << "error: Vesk cannot be reached." << '\n';
        return 1;
    }
    State state = load();
    state.paired = true;
    if (!save(state))
        return 1;
    std::cout << "Paired." << '\n';
    return 0;
}

int install() {
    std::cout << "Installing the service..." << '\n';
    pause(std::chrono::milliseconds(800));
    State state = load();
    if (!state.paired) {
        std::cerr << "error: this computer is not paired." << '\n';
        return 1;
    }
    if (scenario() == "install-fails") {
        std::cerr << "error: the service did not start." << '\n';
        return 1;
    }
    state.service = true;
    if (!save(state))
        return 1;
    std::cout << "Service installed and started." << '\n';
    return 0;
}

int usage() {
    std::cerr << "usage: print-agent status [--json] | pair CODE | install" << '\n';
    return 2;
}

int run(int argc, char *argv[]) {
    // Both streams reach the setup program through one pipe: each line goes out as it is
    // written, so that they arrive in the order they were written.
    std::cout << std::unitbuf;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.empty())
        return usage();
    if (arguments[0] == "status")
        return status(arguments.size() > 1 && arguments[1] == "--json");
    if (arguments[0] == "pair" && arguments.size() > 1)
        return pair(arguments[1]);
    if (arguments[0] == "install")
        return install();
    return usage();
}

} // namespace

int main(int argc, char *argv[]) {
    try {
        return run(argc, argv);
    } catch (...) {
        // Out of memory or a stream that cannot be written: a failure, said by the status.
        return 1;
    }
}
