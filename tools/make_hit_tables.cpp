// zader-make-hit-tables [FILE]: writes Colision.tbl, the per-row bounds of the boulder
// and saucer outlines, to FILE or to standard output.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "machine/machine.h"
#include "platform/vga.h"
#include "tools/hit_table_maker.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: zader-make-hit-tables [FILE]\n");
        return 64;
    }
    ResetMachine();
    std::string message;
    if (GraphStart(message) != 0) {
        std::fprintf(stderr, "zader-make-hit-tables: %s\n", message.c_str());
        return 1;
    }
    const std::string text = MakeHitTables();
    GraphClose();
    if (argc == 1) {
        std::cout << text;
        return std::cout.good() ? 0 : 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "zader-make-hit-tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
