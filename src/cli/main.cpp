#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::fprintf(stderr, "usage: %s COMMAND ...\n", argc > 0 ? argv[0] : "vorlan-cli");
    return 1;
}
