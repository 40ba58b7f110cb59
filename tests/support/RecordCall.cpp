// The interpreter of the tests' fake agents (their first line names it). It keeps each call's
// arguments and environment exactly as the agent received them, before any shell could add to
// the environment (bash, which is /bin/sh on some systems, sets `_` and raises SHLVL), then runs
// the script with /bin/sh in the same process, where $n is the call's number.
//
// Started as `record-call SCRIPT ARGUMENTS...`. The records go into the folder that the script
// names on a line `d='FOLDER'`: FOLDER/call.N/arguments and FOLDER/call.N/environment, each a
// list of NUL-terminated entries. mkdir is atomic, so calls that overlap still get a folder
// each. When FOLDER is gone (its test has ended), the call ends at once with status 1.
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace {

std::string recordsFolder(const char *script) {
    std::ifstream file(script);
    const std::string marker = "d='";
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(marker))
            return line.substr(marker.size(), line.find('\'', marker.size()) - marker.size());
    }
    return {};
}

bool writeEntries(const std::string &path, char *const *entries) {
    std::ofstream file(path, std::ios::binary);
    for (char *const *entry = entries; *entry != nullptr; ++entry)
        file << *entry << '\0';
    return !file.flush().fail();
}

int run(int argc, char **argv) {
    if (argc < 2)
        return 2;
    const std::string folder = recordsFolder(argv[1]);
    if (folder.empty())
        return 2;
    std::string call;
    int n = 0;
    for (;; ++n) {
        call = folder + "/call." + std::to_string(n);
        if (::mkdir(call.c_str(), 0700) == 0)
            break;
        if (errno != EEXIST)
            return 1;
    }
    if (!writeEntries(call + "/arguments", argv + 2) ||
        !writeEntries(call + "/environment", environ))
        return 2;

    // `sh -c COMMAND SCRIPT ARGUMENTS...`: the script reads itself through $0 and gets its
    // arguments as they came, and $n is a shell variable, not an exported one.
    std::string command = "n=" + std::to_string(n) + "; . \"$0\"";
    std::vector<char *> shell = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"),
                                 command.data()};
    shell.insert(shell.end(), argv + 1, argv + argc);
    shell.push_back(nullptr);
    ::execv("/bin/sh", shell.data());
    return 127;
}

} // namespace

int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (...) {
        // Out of memory, or a stream that cannot be written: the call is not recorded.
        return 2;
    }
}
