// A burning cell: a white-hot core flares up within a few frames, then cools
// through yellow and orange to red and smoke while it shrinks and fades.
// Noise repeats every 32 pixels so the cells of a blast join into one arm.

#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "Noise.h"
#include "Sheets.h"

namespace assetgen {
namespace {

struct FlameState {
    float heat;     // overall temperature 0..1
    float reach;    // size of the hot region, 1 = touches the middle of the edges
    float breakup;  // 0..1, how much the fire falls apart into tongues and holes
    float smoke;    // opacity of the smoke left behind
};

// Keyframes: a small white flash, a fast flare to the cell edges, then a
// slow cooling while the fire breaks up and leaves smoke.
FlameState flameState(int frame) {
    static const FlameState kKeys[kFlameFrames] = {
        {0.95f, 0.55f, 0.00f, 0.00f}, {1.00f, 0.90f, 0.00f, 0.00f}, {1.00f, 1.15f, 0.00f, 0.00f},
        {0.97f, 1.25f, 0.05f, 0.00f}, {0.92f, 1.25f, 0.10f, 0.00f}, {0.85f, 1.23f, 0.16f, 0.05f},
        {0.77f, 1.20f, 0.22f, 0.10f}, {0.69f, 1.16f, 0.29f, 0.16f}, {0.61f, 1.12f, 0.36f, 0.22f},
        {0.53f, 1.07f, 0.44f, 0.28f}, {0.45f, 1.02f, 0.52f, 0.32f}, {0.37f, 0.97f, 0.60f, 0.32f},
        {0.29f, 0.92f, 0.68f, 0.28f}, {0.20f, 0.87f, 0.76f, 0.20f}, {0.12f, 0.82f, 0.84f, 0.10f},
    };
    return kKeys[std::clamp(frame, 0, kFlameFrames - 1)];
}

// Colour ramp over temperature 0..1: smoke, red, orange, yellow, white.
Rgba fireColor(float temp) {
    static const struct {
        float at;
        Rgba c;
    } kStops[] = {
        {0.00f, {0.16f, 0.08f, 0.06f, 0.0f}},  {0.12f, {0.30f, 0.10f, 0.06f, 0.55f}},
        {0.28f, {0.78f, 0.16f, 0.04f, 0.92f}}, {0.46f, {0.98f, 0.45f, 0.06f, 1.0f}},
        {0.66f, {1.00f, 0.76f, 0.20f, 1.0f}},  {0.84f, {1.00f, 0.95f, 0.62f, 1.0f}},
        {1.00f, {1.00f, 1.00f, 0.95f, 1.0f}},
    };
    temp = std::clamp(temp, 0.0f, 1.0f);
    for (size_t i = 1; i < sizeof(kStops) / sizeof(kStops[0]); ++i) {
        if (temp <= kStops[i].at) {
            float u = (temp - kStops[i - 1].at) / (kStops[i].at - kStops[i - 1].at);
            return mix(kStops[i - 1].c, kStops[i].c, u);
        }
    }
    return kStops[6].c;
}

}  // namespace

Image drawFlameFrame(int frame) {
    FlameState st = flameState(frame);
    const float rise = frame * 0.9f;  // the pattern drifts upwards as it burns
    const Rgba smokeColour = rgb255(92, 84, 80);
    Image img(kFrame, kFrame);
    const float half = kFrame * 0.5f;
    for (int y = 0; y < kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            float px = (x + 0.5f - half) / half, py = (y + 0.5f - half) / half;
            // Rounded square, so that the cells of a blast merge into one arm.
            float d =
                std::pow(std::pow(std::fabs(px), 4.0f) + std::pow(std::fabs(py), 4.0f), 0.25f) /
                st.reach;
            float n = periodicFbm((x + 0.5f) / 8.0f, (y + 0.5f) / 8.0f + rise, 4, 4, 0xF1A3u);
            float body = std::max(0.0f, 1.0f - d * d);
            float temp = st.heat * (body * 1.15f + (n - 0.5f) * 0.8f * (0.4f + body));
            temp -= st.breakup * (1.0f - n) * 0.6f;
            Rgba fire = fireColor(temp);
            float smokeAlpha = st.smoke * smoothstep(0.3f, 0.7f, n) * std::max(0.0f, 1.2f - d);
            Rgba c = fire;
            if (smokeAlpha > fire.a) {
                c = mix(smokeColour, fire, fire.a);
                c.a = std::min(1.0f, smokeAlpha + fire.a * (1.0f - smokeAlpha));
            }
            if (c.a > 0.0f) {
                img.set(x, y, c);
            }
        }
    }
    return img;
}

Image makeFlameSheet() {
    return frameStrip(kFlameFrames, drawFlameFrame);
}

}  // namespace assetgen
