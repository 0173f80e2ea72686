/*
 * Holds the words of the help overlay in two constant tables: sections found by tab number, and
 * keyboard keys with their meanings. Both are function-local statics, built on the first call and
 * then handed out by const reference, so the overlay reads them while painting without copying.
 * The section lookup and the section count go through the same private table, which ties the count
 * to the rows. The overlay also walks both tables from end to end when it collects its texts.
 */
#include "editor/HelpTexts.h"

namespace trelka::plugin
{
namespace
{
// One row per tab number, in that order (not in the order the tab keys are shown).
const std::vector<HelpSection>& helpTable()
{
    // A row's place is its tab number: LINEAR is 0, LIVE is 7, PROGRAM is 11, so inserting or
    // moving a row changes the help of the tabs after it. Commas part the paragraphs, while
    // adjacent literals join into one: a comma left out silently merges two paragraphs, and a
    // joined piece needs its own blank at the seam. Numbers in the prose are typed by hand: "six
    // on one chart" repeats maximumHeldCurves and has to follow it.
    static const std::vector<HelpSection> table {
        { "LINEAR",
          { "The frequency response of A, and of B dashed, measured with a swept sine on a twin of the plug-in: the "
            "instance the DAW plays is never touched.",
            "MAGNITUDE, PHASE, DELAY (group delay) and IMPULSE. A - B shows the difference, B's level aligned on A.",
            "With LIVE on, a quick sweep follows every move of the plug-in's controls, then a long one when they rest. "
            "RUN takes a long sweep now.",
            "To compare several plug-ins: HOLD keeps the curve of A, named after its plug-in; load the next plug-in in "
            "A, HOLD again, and so on: six on one chart, the live one on top. HOLD works in every tab that draws "
            "curves." } },
        { "HARMONICS",
          { "Each harmonic, H2 to H9, against the frequency played, from the same sweep; THD dashed, named with the "
            "orders it counts. Under -150 dBc a reading is the float noise of the arithmetic and is not drawn. Where a "
            "product folded back from above Nyquist (aliasing) could make a harmonic's reading, the reading is left out "
            "and the note under the legend says which.",
            "HAMMERSTEIN shows the plug-in as a set of filters behind each power of the signal: where a saturation "
            "colours, and how.",
            "TEST LEVEL sets the level of the sweep: most saturations change a lot with it." } },
        { "DISTORTION",
          { "SPECTRUM: one sine at FREQUENCY and everything that comes out: THD, THD+N, the worst line that is not a "
            "harmonic, the noise floor. Each line stands at the level of its sine in dBFS; between them, the noise in a "
            "band of 2.6 bins (1.9 Hz when refined at 48 kHz), read as a sine of that power.",
            "VS LEVEL: THD and harmonics against the level, sine after sine. VS FREQ: the same against the frequency, "
            "right for dynamic plug-ins. A harmonic that a line folded back from above Nyquist can reach is read a few "
            "hertz away (VS FREQ) or in a longer block, or left out and called aliased; one no clearer than the floor "
            "around it (noise, a click, a modulation's sidebands) reads \"under\" that floor. The pointer says which.",
            "LEVELS: the response at several levels, from -40 to 0 dBFS: a curve that moves with the level is a "
            "dynamic or saturating plug-in." } },
        { "DYNAMICS",
          { "STATIC: output against input level, each step held until the gain has settled, read as threshold, "
            "ratio, knee and makeup. A curve compressed from its lowest level up puts the threshold at or below that "
            "level.",
            "ATTACK: the gain around a step from -40 to -10 dBFS and back, each level held until the gain has "
            "settled: attack and release at 63 and 90 %.",
            "SCOPE: the waveforms. TRANSFER: output against input over one period, at four levels: a line is "
            "memoryless, a loop has memory." } },
        { "TIME",
          { "DECAY: the decay of the impulse response (Schroeder): RT60, EDT, and the tail down to -60 dB. The "
            "measurement's own response is taken out; a decay no longer than it is shorter than the measurement "
            "resolves, and has none. The response is kept until its decay has fallen some 120 dB (20 s at most); a "
            "late answer is waited for.",
            "NOISE: what comes out when nothing goes in: RMS, peak, DC and its spectrum." } },
        { "ALIASING",
          { "SPECTROGRAM: a sweep up to Nyquist, drawn as a picture. Lines falling from the top are aliasing: "
            "harmonics folded back under Nyquist.",
            "WORST LINES: the worst line that is not a harmonic, sine after sine, for A and B." } },
        { "IMD",
          { "Two-tone tests: SMPTE (60 Hz and 7 kHz, 4:1), CCIF (19 and 20 kHz), DFD (two equal tones 80 Hz apart "
            "around FREQUENCY). The 2nd and 3rd orders are given apart.",
            "MULTITONE: 61 tones from 20 Hz to 20 kHz at once. Everything that comes out between them is distortion "
            "and noise, every order together, on a signal close to music." } },
        { "LIVE",
          { "What really goes through A in the session, while this tab is shown (nothing is copied otherwise).",
            "SPECTRUM of the input and the output. TRANSFER: A's curve measured on the music, drawn only where the "
            "music is coherent enough, over the curve of the sweep: a dynamic plug-in shows here what a sweep cannot.",
            "LOUDNESS: momentary, short-term, integrated, true peak. GAIN: output over input against time. STEREO: "
            "goniometer and correlation. RESET starts again." } },
        { "PROBE",
          { "For what the Trelka cannot load: another format, the DAW's own effects, hardware.",
            "SEND: this Trelka plays a sequence (PLAY) into what you measure. RETURN: a Trelka after it hears the "
            "sequence by itself and decodes it; run the DAW's transport to know the latency.",
            "LOOP: in the standalone Trelka, an output of the audio interface through the hardware into an input. "
            "FILE: save the sequence (EXPORT), render it elsewhere, then analyse the render." } },
        { "PERFORMANCE",
          { "BLOCK SIZE: the processing load of A on another instance, at 7 block sizes and 3 sample rates: the mean, "
            "and the level 99 % of the blocks stay under.",
            "IN THE DAW: the real load of A, block after block." } },
        { "CHECKS",
          { "Eleven checks of A: NaN, transparency, determinism, block size, state, offline rendering, latency, "
            "recovery after a NaN, denormals, clicks of the parameters and of the bypass.",
            "Each check is proven against a faulty reference made to fail it. VERIFY THE ANALYSER measures the "
            "Trelka's own references against their theory." } },
        { "PROGRAM",
          { "Drop an audio file on the screen, or LOAD AUDIO: A and B play its first minute.",
            "SPECTRUM: long-term spectra. DIFFERENCE: what the plug-in changes, on all frames, on vowels and on "
            "sibilants. SPECTROGRAM: what A plays. NULL: A minus B, aligned and level-matched.",
            "EXPORT > Full report writes every measurement of A and B, and this file, as a web page." } },
    };
    // Nothing changes the table once it is built, so references to its rows stay valid while the
    // program runs.
    return table;
}
} // namespace

// An unknown tab number is clamped rather than refused, so the caller needs no check before
// drawing. The reference leads into the static table, and the caller owns nothing.
const HelpSection& helpSection (int tab)
{
    const auto& table = helpTable();
    // The clamp works on int, before the cast: -1 cast straight to size_t would be a huge index.
    // With twelve rows the limits are 0 and 11, so -1 gives LINEAR and 40 gives PROGRAM. The upper
    // limit relies on the table having at least one row.
    return table[static_cast<size_t> (juce::jlimit (0, static_cast<int> (table.size()) - 1, tab))];
}

// Counted from the table itself, so HelpView::collectTexts reaches a new row without another
// constant to change.
int numHelpSections()
{
    return static_cast<int> (helpTable().size());
}

// The length is part of the type, and HelpLayout's keys and meanings repeat it: HelpView::paint
// indexes them with the same counter as this table. A thirteenth key means changing all of them
// together, or paint would read past the layout's arrays.
const std::array<std::pair<const char*, const char*>, 12>& keyHelp()
{
    // The outer braces belong to std::array and the next pair to the array inside it, as the rows
    // are braced too. With fewer than twelve rows the rest would be pairs of null pointers,
    // without a compile error.
    static const std::array<std::pair<const char*, const char*>, 12> keys { {
        { "LEFT, RIGHT", "previous or next tab" },
        { "UP, DOWN", "previous or next view" },
        { "R", "run: measure now" },
        { "L", "live on or off" },
        { "H, C", "hold a curve, clear them" },
        { "D", "A - B" },
        { "S", "listen to A or B" },
        { "P", "measurement presets" },
        { "E", "export" },
        { "F", "full screen" },
        { "?", "this help" },
        { "ESC", "close" },
    } };
    return keys;
}
} // namespace trelka::plugin
