// iso-contours FILE [CONTOURS]: writes the generated contour program of the compile benchmark
// (25,000 contours by default) to FILE, for measuring iso-compile on it.
#include "../ContourProgram.h"

#include "platform/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: iso-contours FILE [CONTOURS]\n");
        return 2;
    }
    const int contours = argc == 3 ? std::atoi(argv[2]) : 25'000;
    if (contours < 1 || contours > 1'000'000) {
        std::fprintf(stderr, "iso-contours: CONTOURS must lie within 1 and 1000000\n");
        return 2;
    }
    if (!WriteFileAtomic(argv[1], ContourProgram(contours))) {
        std::fprintf(stderr, "iso-contours: %s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
