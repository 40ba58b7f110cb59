// An agent that answers its status query at once, for timing the cost of a run itself.
#include <cstdio>

int main() {
    std::fputs("{\"paired\":true}\n", stdout);
    return 0;
}
