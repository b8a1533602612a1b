// The acid bomb: a glass orb of glowing green acid with a metal cap and a
// burning fuse. The glow pulses and bubbles rise once per 8-frame loop.

#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "Noise.h"
#include "Sheets.h"

namespace assetgen {
namespace {

// Shapes are drawn at four times the output resolution; resolve() at the end box-filters by this
// same factor, so every frame comes out kFrame pixels square.
constexpr int kScale = 4;
// The orb sits below y = 16, so the cap top lands at y = 7.4 and the fuse end at (21.0, 3.5).
const Vec2 kCentre{16.0f, 18.0f};

void drawGlow(Canvas& cv, float pulse) {
    // pulse runs from -1 to 1, so the halo radius swings between 13.2 and 14.8.
    float radius = 14.0f + 0.8f * pulse;
    cv.fillAll([&](Vec2 p) { return sdCircle(p, kCentre, radius); },
               [&](Vec2 p) {
                   // Strongest at the glass, fading out towards the radius.
                   float t = std::clamp((length(p - kCentre) - 9.0f) / (radius - 9.0f), 0.0f, 1.0f);
                   float a = (0.38f + 0.16f * pulse) * (1.0f - t) * (1.0f - t);
                   return rgb255(120, 255, 60, a);
               });
}

void drawOrb(Canvas& cv, float pulse) {
    float r = 9.6f + 0.5f * pulse;
    fillEllipse(cv, kCentre + Vec2{0.6f, 8.4f}, 9.0f, 2.6f, 0.0f, rgb255(0, 0, 0, 0.35f));
    // A dark disc 1.1 px wider than the acid, drawn first, shows as the glass rim.
    fillCircle(cv, kCentre, r + 1.1f, rgb255(14, 30, 12));
    // Specular 0 gives no glint here; drawHighlight paints the reflection instead.
    fillShadedEllipse(cv, kCentre, r, r, 0.0f, rgb255(60, 170, 40),
                      Shading{0.35f, 0.7f, 0.0f, 1.0f});
    // Glowing heart of the acid, brighter on the pulse.
    Vec2 core = kCentre + Vec2{0.0f, 1.5f};
    float coreR = 6.5f + 0.8f * pulse;
    cv.fillAll([&](Vec2 p) { return sdCircle(p, core, coreR); },
               [&](Vec2 p) {
                   float t = length(p - core) / coreR;
                   // Alpha drops to zero at coreR, so the bright core has no hard edge.
                   return rgb255(190, 255, 90, (0.55f + 0.25f * pulse) * (1.0f - t * t));
               });
}

void drawBubbles(Canvas& cv, int frame) {
    static const float kX[] = {-4.0f, 1.5f, 4.5f, -1.0f};
    static const float kPhase[] = {0.0f, 0.35f, 0.6f, 0.8f};
    static const float kSize[] = {1.1f, 0.8f, 1.3f, 0.7f};
    for (int i = 0; i < 4; ++i) {
        // Each bubble gets its own phase offset. fmod wraps the sum back into 0..1, so frame 4 of
        // 8 with phase 0.8 gives u = 0.3, and frame kBombFrames would repeat frame 0.
        float u = std::fmod(frame / static_cast<float>(kBombFrames) + kPhase[i], 1.0f);
        // The bubble climbs from 6.5 px below the centre (u = 0) to 5.5 px above (u = 1). It sways
        // ±0.6 px twice per rise, and the `+ i` offsets the sway of each bubble.
        Vec2 c = kCentre + Vec2{kX[i] + 0.6f * std::sin(u * 2 * kPi * 2 + i), 6.5f - u * 12.0f};
        // Alpha is zero at both u = 0 and u = 1, so the jump from top back to bottom cannot be
        // seen.
        float fadeIn = smoothstep(0.0f, 0.15f, u), fadeOut = 1.0f - smoothstep(0.75f, 1.0f, u);
        float a = 0.85f * fadeIn * fadeOut;
        // A slightly larger dark disc under the pale one outlines the bubble.
        fillCircle(cv, c, kSize[i] + 0.35f, rgb255(40, 110, 30, a));
        fillCircle(cv, c, kSize[i], rgb255(215, 255, 170, a));
    }
}

void drawHighlight(Canvas& cv) {
    fillEllipse(cv, kCentre + Vec2{-3.8f, -4.2f}, 3.2f, 1.8f, -0.7f, rgb255(255, 255, 255, 0.55f));
    fillCircle(cv, kCentre + Vec2{-5.6f, -1.2f}, 0.8f, rgb255(255, 255, 255, 0.5f));
}

void drawCapAndFuse(Canvas& cv, int frame) {
    Vec2 capTop = kCentre + Vec2{0.0f, -10.6f};
    cv.fillAll(
        [&](Vec2 p) {
            return sdRoundRect(p, capTop + Vec2{0, 0.8f}, 3.6f, 2.2f, 1.0f);
        },
        [&](Vec2) { return rgb255(20, 22, 26); });
    fillShadedEllipse(cv, capTop + Vec2{0, 0.6f}, 2.8f, 1.5f, 0.0f, rgb255(140, 150, 160),
                      Shading{0.5f, 0.6f, 0.5f, 12.0f});
    // The fuse bends to the upper right.
    Vec2 a = capTop + Vec2{0.5f, -1.0f}, b = capTop + Vec2{2.6f, -3.3f},
         c = capTop + Vec2{5.0f, -3.9f};
    strokeLine(cv, a, b, 1.5f, rgb255(70, 52, 36));
    strokeLine(cv, b, c, 1.4f, rgb255(70, 52, 36));
    // Spark: a flickering star, different every frame.
    Rng rng(0x5A4Bu + frame * 7919u);
    // The rng calls come in a fixed order: size first, then angle and length for each ray. Adding
    // or reordering calls changes every spark.
    float size = 1.6f + 1.0f * rng.uniform();
    fillCircle(cv, c, size + 1.4f, rgb255(255, 150, 30, 0.35f));
    for (int i = 0; i < 4; ++i) {
        float ang = rng.uniform() * 2 * kPi;
        float len = size + 1.5f * rng.uniform();
        strokeLine(cv, c, c + direction(ang) * len, 0.6f, rgb255(255, 230, 120, 0.9f));
    }
    fillCircle(cv, c, size * 0.6f, rgb255(255, 255, 220));
}

}  // namespace

Image drawBombFrame(int frame) {
    float pulse = std::sin(2 * kPi * frame / kBombFrames);
    Canvas cv(kFrame, kFrame, kScale);
    // Order sets the stacking: the halo goes behind the glass, bubbles and highlight over the
    // acid, and the cap over the top of the orb.
    drawGlow(cv, pulse);
    drawOrb(cv, pulse);
    drawBubbles(cv, frame);
    drawHighlight(cv);
    drawCapAndFuse(cv, frame);
    return cv.resolve();
}

Image makeBombSheet() {
    return frameStrip(kBombFrames, drawBombFrame);
}

}  // namespace assetgen
