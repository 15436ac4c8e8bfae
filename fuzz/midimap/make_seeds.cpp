// Writes a seed corpus for fuzz_midimap into the folder given as argument.
#include <string>

#include "fuzz/UserFileFuzz.h"

using namespace morva::fuzz;

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string dir = argv[1];
    const char* const seeds[] = {"60 61 62", "200",
                                 "1234",     "D3=61",
                                 "",         "36 38 42 46 49 51 39 37 41 43 45 47 48 50 52 53\n"};
    int n = 0;
    for (const char* s : seeds)
        writeFuzzFile(dir + "/seed-" + std::to_string(n++), Bytes(s, s + std::strlen(s)));
    return 0;
}
