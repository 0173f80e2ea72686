#pragma once

#include <vector>

namespace trelka
{
// A response and the measurement's own beside it, both through the band a decay is read over.
struct DecayBand
{
    std::vector<double> response;
    int start = 0;                  // the response's impulse sample
    std::vector<double> reference;  // the measurement's own response, as the plug-in shapes it
    int referenceStart = 0;
};

// The deconvolution passes the sweep's band with edges a few hertz wide (below startHz, and where
// the sweep stops at endHz), and a band so sharp rings for a third of a second at -80 dB: any
// response measured through it holds that ring, and a decay shorter than it would be read as the
// ring's. Both responses (the plug-in's with its impulse at `start`, and the same sweep's through
// an ideal device, `own`, at `ownStart`) are passed through edges inside the sweep's band instead,
// as smooth as a Blackman-Harris window, over the three octaves from startHz and the top 15 % below
// 0.95 of endHz: they ring for about 15 ms at 48 kHz and more. A plug-in that turns the bass up
// turns up the ring of the lower edge with it: the reference is the own response with its part
// below about 32 times startHz scaled by the plug-in's gain over that edge (at its highest) and the
// rest scaled to the plug-in's impulse, so that the ring stands beside the response as loud as in it.
DecayBand throughDecayBand (const std::vector<double>& response, int start, const std::vector<double>& own, int ownStart,
                            double sampleRate, double startHz, double endHz);
} // namespace trelka
