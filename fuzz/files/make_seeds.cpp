// Writes a small seed corpus for fuzz_files into the folder given as argument.
// Each seed is one control byte (extension, pad, mode) and a file.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/files/SoundFixtures.h"

using namespace morva::test;

namespace
{

void seed(const std::string& dir, const char* name, uint8_t control, const Bytes& file)
{
    Bytes b;
    // fuzz_files takes data[0] as the control byte and everything after it as the file, so this
    // byte has to come first.
    b.push_back(control);
    b.insert(b.end(), file.begin(), file.end());
    writeFile(dir + "/" + name, b);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const IntSignal s16 = makeIntSignal(16, 2, 200);
    const IntSignal s24 = makeIntSignal(24, 1, 150);
    const FloatSignal f = makeFloatSignal(2, 120);
    std::vector<int16_t> left(100, 1000), right(100, -1000);
    seed(dir, "wav16", 0x00, wavPcm(s16, 44100));
    // In fuzz_files 0x44 gives 0x44 & 3 = 0 for /in.wav, (0x44 >> 2) & 15 = 1 for the pad, bit
    // 0x40 for a padMode of 1, and (0x44 >> 4) % 3 = 1 for the loop mode.
    seed(dir, "wav24ext", 0x44, wavPcm(s24, 22050, true));
    seed(dir, "wavfloat", 0x08, wavFloat(f, 48000, 32));
    seed(dir, "wav64", 0x0C, wavFloat(f, 44100, 64));
    seed(dir, "aiff", 0x02, aiffPcm(s16, 44100));
    seed(dir, "aifc", 0x06, aifcFloat(f, 44100));
    // From here to rf64 the low two bits are 0, so these containers all reach the loader under the
    // name /in.wav.
    seed(dir, "au", 0x00, auPcm(s16, 8000));
    seed(dir, "caf", 0x10, cafPcm(s16, 44100));
    seed(dir, "w64", 0x14, w64Pcm(s16, 44100));
    seed(dir, "rf64", 0x18, rf64Pcm(s24, 44100));
    seed(dir, "akai4", 0x01, akaiSample(4, left, right, 44100));
    seed(dir, "akai2", 0x45, akaiSample(2, left, {}, 0));
    return 0;
}
