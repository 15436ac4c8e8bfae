// Writes the demo kit: short drum sounds synthesised here (kick, snare,
// closed hat, clap) as 32-bit float WAV files, so that the demo
// render plays real drums without anything downloaded.
//   morva-demokit OUTPUT_FOLDER [RATE]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/WavWriter.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

// A small deterministic noise source.
struct Noise
{
    // The fixed seed makes the noise repeat exactly, so two runs at the same rate give the same
    // samples. A sound that wants other noise sets its own seed before the first call of next().
    uint32_t state = 0x12345678u;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits of the state and scales the other 24 to [-1, 1): 0 gives -1,
        // 8388608 gives 0 and 16777215 gives just under 1.
        return (float)((state >> 8) & 0xFFFFFF) / 8388608.f - 1.f;
    }
};

// One-pole filters for shaping noise.
struct OnePole
{
    // a is the feedback share and z the last low-pass output. low() and high() both advance z, so
    // one object serves one signal and one of the two calls per sample.
    float a = 0, z = 0;
    void setLowPass(double hz, double rate) { a = (float)std::exp(-2 * kPi * hz / rate); }
    float low(float x) { return z = (1 - a) * x + a * z; }
    float high(float x) { return x - low(x); }
};

std::vector<float> kick(double rate)
{
    const int n = (int)(0.45 * rate);
    std::vector<float> s((size_t)n);
    double phase = 0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double f = 45 + 110 * std::exp(-t * 28);
        // The pitch falls from 155 Hz towards 45 Hz. Summing the phase step by step keeps the sine
        // continuous while f changes; sin(2 * kPi * f * t) would bend the pitch wrongly.
        phase += 2 * kPi * f / rate;
        const double body = std::sin(phase) * std::exp(-t * 7.5);
        const double click = std::exp(-t * 900) * 0.6;
        // tanh rounds off the peak where click and body add up and keeps the result within 0.9.
        s[(size_t)i] = (float)std::tanh(1.6 * (body + click)) * 0.9f;
    }
    return s;
}

std::vector<float> snare(double rate)
{
    const int n = (int)(0.3 * rate);
    std::vector<float> s((size_t)n);
    Noise noise;
    OnePole hp, lp;
    hp.setLowPass(1200, rate);
    lp.setLowPass(9000, rate);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double tone =
            (std::sin(2 * kPi * 185 * t) + 0.6 * std::sin(2 * kPi * 330 * t)) * std::exp(-t * 28);
        // High-pass at 1200 Hz, then low-pass at 9000 Hz, leaves a band of noise. It decays more
        // slowly than the tone (16 against 28), so the rattle outlasts it.
        const double rattle = lp.low(hp.high(noise.next())) * std::exp(-t * 16);
        s[(size_t)i] = (float)std::tanh(0.5 * tone + 0.8 * rattle) * 0.9f;
    }
    return s;
}

std::vector<float> hat(double rate)
{
    const int n = (int)(0.09 * rate);
    std::vector<float> s((size_t)n);
    Noise noise;
    noise.state = 0x9E3779B9u;
    OnePole hp1, hp2;
    hp1.setLowPass(6500, rate);
    hp2.setLowPass(8000, rate);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        // Two high-passes in series cut the lows more steeply than one; the fast decay keeps the
        // hat short.
        s[(size_t)i] = (float)(hp2.high(hp1.high(noise.next())) * std::exp(-t * 55) * 0.9);
    }
    return s;
}

std::vector<float> clap(double rate)
{
    const int n = (int)(0.35 * rate);
    std::vector<float> s((size_t)n);
    Noise noise;
    noise.state = 0xC0FFEE11u;
    OnePole hp, lp;
    hp.setLowPass(900, rate);
    lp.setLowPass(3500, rate);
    const double bursts[4] = {0.0, 0.011, 0.023, 0.034};
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        double env = 0;
        // The loudest burst so far sets the level. The first three die quickly at 180 per second,
        // the one at 34 ms rings on at 14. At 20 ms the second burst gives exp(-1.62), about 0.2,
        // and beats the first at 0.03.
        for (double b : bursts)
            if (t >= b) env = std::max(env, std::exp(-(t - b) * (b < 0.03 ? 180 : 14)));
        s[(size_t)i] = (float)(lp.low(hp.high(noise.next())) * env * 1.4);
    }
    return s;
}

bool writeMono(const std::string& path, const std::vector<float>& mono, int rate)
{
    // Despite the name the file gets two channels: every sample is doubled, so the frame count
    // stays mono.size() while the buffer holds twice as many floats.
    std::vector<float> stereo(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    return writeWavFile(path, stereo.data(), mono.size(), 2, rate, WavSampleFormat::Float32);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: morva-demokit OUTPUT_FOLDER [RATE]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int rate = argc > 2 ? std::atoi(argv[2]) : 44100;
    struct Sound
    {
        const char* name;
        std::vector<float> (*make)(double);
    } sounds[] = {{"kick", kick}, {"snare", snare}, {"hat", hat}, {"clap", clap}};
    for (const Sound& s : sounds)
    {
        const std::string path = folder + "/" + s.name + ".wav";
        // The first failure ends the run with exit code 1; sounds written before it stay in the
        // folder.
        if (!writeMono(path, s.make(rate), rate))
        {
            std::fprintf(stderr, "morva-demokit: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
