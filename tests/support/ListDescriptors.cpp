// Prints the numbers of this process's open file descriptors, one a line, leaving out the one
// it uses to read the list.
#include <charconv>
#include <cstdio>
#include <cstring>

#include <dirent.h>

namespace {

// The folder in which the system lists the open descriptors of the process that reads it.
#if defined(__APPLE__)
constexpr const char *ownDescriptors = "/dev/fd";
#else
constexpr const char *ownDescriptors = "/proc/self/fd";
#endif

} // namespace

int main() {
    DIR *directory = opendir(ownDescriptors);
    if (directory == nullptr)
        return 2;
    const int own = dirfd(directory);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): this helper has one thread.
    while (const dirent *entry = readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        int number = -1;
        const char *const name = entry->d_name;
        std::from_chars(name, name + std::strlen(name), number);
        if (number != own)
            std::printf("%s\n", entry->d_name);
    }
    closedir(directory);
    return 0;
}
