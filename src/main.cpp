#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    std::printf("Varnel %s\n", "1.3.1");
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) return 0;
    std::fprintf(stderr, "varnel: this kind of run is not built yet\n");
    return 2;
}
