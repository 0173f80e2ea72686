/*
 * Holds the table of reference specs, each a kind followed by its numbers with colons between
 * them.
 */
#include "references/BuiltinReferences.h"

namespace trelka
{
std::vector<std::pair<juce::String, juce::String>> builtinReferences()
{
    // The numbers follow the order of the constructors: comp:-20:4:5:100 is threshold in dB,
    // ratio, attack and release in ms, and comb:1:241 is decay in seconds and delay in samples.
    return {
        { "gain:0", "A gain: flat response, no distortion" },
        { "delay:256", "A pure delay, reported as latency" },
        { "peak:1000:1:6", "An RBJ bell, computed in double precision" },
        { "lowpass:1000:0.7071", "An RBJ low-pass" },
        { "poly:0.1:0.05", "A memoryless polynomial: exact second and third harmonics" },
        { "tanh:2", "A tanh saturator" },
        { "clip:0.5", "A hard clipper, which aliases on purpose" },
        { "hammer", "Bell > polynomial > low-pass: harmonics that depend on frequency" },
        { "comp:-20:4:5:100", "A feed-forward RMS compressor" },
        { "comb:1:241", "A feedback comb that decays 60 dB in exactly 1 s" },
    };
}
} // namespace trelka
