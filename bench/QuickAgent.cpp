// An agent that answers its status query at once, for timing the cost of a run itself and the
// launch of the setup program up to its pairing form.
#include <cstdio>

int main() {
    std::fputs("{\"paired\":false}\n", stdout);
    return 0;
}
