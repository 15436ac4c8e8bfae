// The golden render: a fixed set of scenes played through processReplacing, each
// giving one stream of 32-bit words: every output sample of every block, every MIDI
// event the engine sends to the host and every message it hands its editor. Two
// builds whose streams are equal have the same sound path, bit for bit.
//
// The scenes cover what the render loop, the voices and the sequencer do: one-shot
// and loop pads, every step type, lanes, swing and micro-timing, filter and
// modulation modes, LFO shapes, sends, dynamics, the repeater, the metronome, a
// stopped transport with live notes, and odd block sizes.
//
// The stream of a block: "BLOC", its frame count, the 16 outputs one after the other,
// then "MIDI" delta, bytes for each event sent and "PARA" index, value bits or
// "REND" pad, mode for each editor message, in the order they came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morva::golden
{

// Where a scene's words go, block by block.
class WordSink
{
public:
    virtual ~WordSink() = default;
    virtual void words(const int32_t* w, size_t count) = 0;
};

// 64-bit FNV-1a over the words' bytes, lowest byte first (the bytes of the stream
// written to a file on a little-endian machine), and the number of words.
class Fnv1aSink : public WordSink
{
public:
    uint64_t hash = 14695981039346656037ull;
    uint64_t count = 0;
    void words(const int32_t* w, size_t n) override;
    // 16 lowercase hexadecimal digits.
    std::string hex() const;
};

// Keeps the whole stream.
class StoreSink : public WordSink
{
public:
    std::vector<int32_t> all;
    void words(const int32_t* w, size_t n) override { all.insert(all.end(), w, w + n); }
};

// The scenes' names, in render order ("bench", "sequence-swing", ...).
const std::vector<std::string>& sceneNames();

// Renders the scene of that name from a new engine into `sink`, on the render path
// that is set (setRenderPath). Returns false for an unknown name.
bool renderScene(const std::string& name, WordSink& sink);

// One line of the stored digest: a scene, its hash and its word count.
struct DigestLine
{
    std::string scene;
    std::string hash;
    uint64_t words = 0;
};

// Reads a digest file (lines "scene hash words"; '#' starts a comment). Empty when
// the file cannot be read.
std::vector<DigestLine> readDigest(const std::string& path);

} // namespace morva::golden
