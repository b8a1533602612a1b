// The board sheet. Floor and the two power-up cards are drawn on the light
// card and border colours that the game turns into its dark floor colour, so
// only the power-up badges remain visible on the board.

#include <cmath>
#include <cstdlib>

#include "Draw.h"
#include "Noise.h"
#include "Sheets.h"

namespace assetgen {
namespace {

// Passed as the third argument to every Canvas built here, so all icons and the wall detail are
// drawn the same way before resolve() turns them into an Image.
constexpr int kScale = 4;
// The sheet is kTileCount frames wide, and makeTilesSheet fills exactly seven slots (0 to 6), so
// adding a tile means raising this count too.
constexpr int kTileCount = 7;

// kBorder and kCard must stay equal to the two literal keys in nearKeyColour; changing one without
// the other breaks the recolouring test.
const Rgba kBorder = rgb255(190, 190, 176);
const Rgba kCard = rgb255(214, 214, 200);
// Icon pixels are composed over this colour in cardWithIcon, so their soft edges blend into the
// board's floor rather than into the light card.
const Rgba kFloor = rgb255(32, 20, 14);

// Same neighbourhood test as the game's recolouring.
bool nearKeyColour(int r, int g, int b) {
    // The tolerance is inclusive and applies to each channel on its own: (202, 190, 176) counts as
    // near the border key, while (203, 190, 176) does not.
    auto near = [&](int kr, int kg, int kb) {
        return std::abs(r - kr) <= 12 && std::abs(g - kg) <= 12 && std::abs(b - kb) <= 12;
    };
    return near(190, 190, 176) || near(214, 214, 200);
}

// Moves a colour out of the key neighbourhoods so that it is never recoloured.
Rgba keepVisible(Rgba c) {
    // Converts a 0..1 channel to the 0..255 scale by rounding, so the test compares the same byte
    // values as the saved image.
    auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    if (nearKeyColour(byte(c.r), byte(c.g), byte(c.b))) {
        // The shift adds 40 byte steps to blue and 20 to red, clamped at 1. For example, a pixel
        // exactly at the card colour (214, 214, 200) becomes (234, 214, 240), which is outside
        // both neighbourhoods.
        c.b = std::min(1.0f, c.b + 40.0f / 255.0f);
        c.r = std::min(1.0f, c.r + 20.0f / 255.0f);
    }
    return c;
}

Image cardBackground() {
    Image card(kFrame, kFrame);
    for (int y = 0; y < kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            // Pixels with a negative distance lie inside the rounded shape and get the card
            // colour; the outer margin gets the border colour.
            float d = sdRoundRect({x + 0.5f, y + 0.5f}, {16, 16}, 14.0f, 14.0f, 3.0f);
            card.set(x, y, d < 0.0f ? kCard : kBorder);
        }
    }
    return card;
}

// Puts an icon onto a card: where the icon covers the card it is composed
// over the floor colour, so its soft edges already match the board.
Image cardWithIcon(const Image& icon) {
    Image out = cardBackground();
    for (int y = 0; y < kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            Rgba c = icon.get(x, y);
            // Pixels where the icon's alpha is below half a byte step stay plain card, so the game
            // still recolours them to the floor.
            if (c.a <= 0.5f / 255.0f) {
                continue;
            }
            // The mix is weighted by the icon's alpha: a half-transparent edge pixel lands halfway
            // between floor and icon colour. It is then made opaque, so the card underneath never
            // shows through.
            Rgba over = mix(kFloor, c, c.a);
            over.a = 1.0f;
            out.set(x, y, keepVisible(over));
        }
    }
    return out;
}

void drawBadge(Canvas& cv, const Rgba& rim, const Rgba& face) {
    Vec2 c{16, 16};
    // A translucent black disc, slightly larger than the rim and offset down by 1 and right by
    // 0.5, drawn first as a drop shadow.
    fillCircle(cv, c + Vec2{0.5f, 1.0f}, 12.6f, rgb255(0, 0, 0, 0.45f));
    fillCircle(cv, c, 12.4f, rim);
    fillShadedEllipse(cv, c, 11.0f, 11.0f, 0.0f, face, Shading{0.55f, 0.55f, 0.25f, 10.0f});
    // Bright inner ring reads as a glossy token.
    cv.fillAll([&](Vec2 p) { return std::fabs(length(p - c) - 10.0f) - 0.45f; },
               [&](Vec2) { return rgb255(255, 255, 255, 0.35f); });
}

void drawPlus(Canvas& cv, Vec2 c) {
    // The wide dark strokes are drawn first and are longer than the thin white ones drawn over
    // them, which leaves a dark outline around a white plus.
    strokeLine(cv, c + Vec2{-2.6f, 0}, c + Vec2{2.6f, 0}, 3.2f, rgb255(20, 20, 24));
    strokeLine(cv, c + Vec2{0, -2.6f}, c + Vec2{0, 2.6f}, 3.2f, rgb255(20, 20, 24));
    strokeLine(cv, c + Vec2{-2.0f, 0}, c + Vec2{2.0f, 0}, 1.5f, rgb255(255, 255, 255));
    strokeLine(cv, c + Vec2{0, -2.0f}, c + Vec2{0, 2.0f}, 1.5f, rgb255(255, 255, 255));
}

// A dark round bomb body sits below the centre, with a fuse rising up and to the right to a
// two-layer spark; the plus is drawn in the top-left corner.
Image bombIcon() {
    Canvas cv(kFrame, kFrame, kScale);
    drawBadge(cv, rgb255(16, 28, 70), rgb255(60, 120, 235));
    Vec2 c{16.5f, 18.0f};
    fillCircle(cv, c, 6.6f, rgb255(12, 12, 16));
    fillShadedEllipse(cv, c, 5.7f, 5.7f, 0.0f, rgb255(70, 72, 86),
                      Shading{0.4f, 0.7f, 0.8f, 14.0f});
    Vec2 neck = c + Vec2{2.8f, -5.2f};
    strokeLine(cv, c + Vec2{1.8f, -4.4f}, neck, 2.6f, rgb255(12, 12, 16));
    strokeLine(cv, neck, neck + Vec2{2.2f, -2.0f}, 1.2f, rgb255(200, 160, 100));
    Vec2 spark = neck + Vec2{2.6f, -2.4f};
    fillCircle(cv, spark, 2.2f, rgb255(255, 170, 40, 0.6f));
    fillCircle(cv, spark, 1.1f, rgb255(255, 255, 200));
    drawPlus(cv, {9.5f, 10.0f});
    return cv.resolve();
}

Image rangeIcon() {
    Canvas cv(kFrame, kFrame, kScale);
    drawBadge(cv, rgb255(80, 20, 8), rgb255(225, 85, 25));
    // Three tapers are stacked from the same base, each narrower than the one before: a dark outer
    // flame, a yellow body and a pale core.
    Vec2 base{16.5f, 20.5f}, tip{17.5f, 6.0f};
    fillTaper(cv, base, tip, 6.6f, 0.8f, rgb255(70, 15, 5));
    fillTaper(cv, base, tip + Vec2{0, 1.3f}, 5.5f, 0.3f, rgb255(255, 190, 40));
    fillTaper(cv, base + Vec2{0, 1.0f}, base + Vec2{0.4f, -7.5f}, 3.2f, 0.3f,
              rgb255(255, 250, 200));
    drawPlus(cv, {9.5f, 10.0f});
    return cv.resolve();
}

Image floorTile() {
    // Recoloured away in the game; a plain card keeps the sheet readable.
    Image img(kFrame, kFrame);
    for (int y = 0; y < kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            // Only the one-pixel outline gets the border colour and the rest gets the card colour;
            // both are key colours, so the whole tile is recoloured.
            bool edge = x == 0 || y == 0 || x == kFrame - 1 || y == kFrame - 1;
            img.set(x, y, edge ? kBorder : kCard);
        }
    }
    return img;
}

// Light from the upper left on a raised edge: positive on the lit sides.
template <class Sdf>
float bevelLight(Sdf sdf, Vec2 p) {
    // Central differences with a half-step of 0.25 give the unnormalised gradient of the distance
    // field at p.
    const float e = 0.25f;
    float gx = sdf(p + Vec2{e, 0}) - sdf(p - Vec2{e, 0});
    float gy = sdf(p + Vec2{0, e}) - sdf(p - Vec2{0, e});
    float len = std::hypot(gx, gy);
    // The gradient vanishes where the field is flat, such as at the centre of a symmetric shape;
    // returning 0 there avoids dividing by zero.
    if (len <= 1e-6f) {
        return 0.0f;
    }
    // The result is the cosine between the unit gradient and (0.6, 0.8), so it lies in -1..1 and
    // reaches +1 where the distance grows along that direction.
    return (-gx * -0.6f + -gy * -0.8f) / len;
}

Image wallTile() {
    Image img(kFrame, kFrame);
    auto block = [](Vec2 p) { return sdRoundRect(p, {16, 16}, 15.0f, 15.0f, 3.5f); };
    for (int y = 0; y < kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            Vec2 p{x + 0.5f, y + 0.5f};
            float d = block(p);
            // The noise value sets the stone's brightness: with n between 0 and 1, the face is
            // scaled by a factor from 0.82 to 1.18.
            float n = periodicFbm(p.x / 5.0f, p.y / 5.0f, 8, 3, 0x57A1u);
            Rgba face = scaled(rgb255(104, 110, 128), 0.82f + 0.36f * n);
            // Anything outside the rounded block is the dark gap colour, and no lighting is
            // applied there.
            if (d >= 0.0f) {
                img.set(x, y, rgb255(30, 32, 40));
                continue;
            }
            float depth = -d;
            // The bevel fades linearly with depth: at depth 1.6 it has half its strength, and at
            // 3.2 and beyond it has none. At full strength it changes brightness by up to 42
            // percent.
            if (depth < 3.2f) {
                float light = bevelLight(block, p) * (1.0f - depth / 3.2f);
                face = scaled(face, 1.0f + 0.42f * light);
            }
            // This darkens the outermost 0.9 px toward the gap colour by (0.9 - depth): 90 percent
            // at the very edge and 45 percent at depth 0.45, which softens the outline.
            if (depth < 0.9f) {
                face = mix(face, rgb255(30, 32, 40), 0.9f - depth);
            }
            img.set(x, y, face);
        }
    }
    return img;
}

// The cracks are drawn on their own transparent canvas and then composited over the finished stone
// at the origin.
void drawWallDetail(Image& wall) {
    Canvas cv(kFrame, kFrame, kScale);
    // A couple of cracks and chips make the stone less flat.
    strokeLine(cv, {8, 9}, {12, 13}, 0.8f, rgb255(40, 42, 52, 0.8f));
    strokeLine(cv, {12, 13}, {11, 17}, 0.7f, rgb255(40, 42, 52, 0.7f));
    strokeLine(cv, {12.6f, 13.4f}, {11.6f, 17.4f}, 0.5f, rgb255(150, 156, 176, 0.5f));
    strokeLine(cv, {21, 22}, {25, 24}, 0.7f, rgb255(40, 42, 52, 0.7f));
    fillCircle(cv, {23, 9}, 0.9f, rgb255(40, 42, 52, 0.5f));
    wall.draw(cv.resolve(), 0, 0);
}

Rgba brickColour(int course, int index) {
    float h = hash2(course, index, 0xB41Cu);
    // The hash gives each brick a stable colour for its course and index: with h between 0 and 1,
    // the base colour is scaled by 0.82 to 1.12.
    return scaled(rgb255(172, 76, 46), 0.82f + 0.3f * h);
}

Image brickTile() {
    Image img(kFrame, kFrame);
    const Rgba mortar = rgb255(70, 56, 48);
    for (int y = 0; y < kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            // Courses are 8 px tall and bricks 16 px wide, and odd courses shift by 8 px for a
            // running bond. For example, x = 4 in course 1 gives x + shift = 12, so index 0 and
            // local bx = 12.
            int course = y / 8;
            int shift = (course % 2) * 8;
            int index = ((x + shift) / 16);
            float bx = static_cast<float>((x + shift) % 16), by = static_cast<float>(y % 8);
            Vec2 p{bx + 0.5f, by + 0.5f};
            // The distance is measured in the brick's own 16x8 cell, centred at (8, 4), so the
            // margin left around the rounded shape becomes mortar.
            auto brick = [](Vec2 q) { return sdRoundRect(q, {8.0f, 4.0f}, 7.3f, 3.3f, 1.0f); };
            float d = brick(p);
            if (d >= 0.0f) {
                float grain = periodicNoise(x * 0.9f, y * 0.9f, 29, 0x3317u);
                img.set(x, y, scaled(mortar, 0.85f + 0.3f * grain));
                continue;
            }
            // On odd courses the brick cut at the right edge has index 2, and index % 2 gives it
            // the same colour as index 0 at the left edge, so the colours line up when the tile
            // repeats.
            float n = periodicFbm(x / 3.0f, y / 3.0f, 11, 2, 0xB7C1u + index);
            Rgba c = scaled(brickColour(course, index % 2), 0.86f + 0.28f * n);
            float depth = -d;
            // Bricks get a narrower bevel than the wall, 1.6 px, fading to nothing at that depth.
            if (depth < 1.6f) {
                c = scaled(c, 1.0f + 0.38f * bevelLight(brick, p) * (1.0f - depth / 1.6f));
            }
            img.set(x, y, c);
        }
    }
    return img;
}

}  // namespace

// The order of the draws fixes each tile's slot: floor 0, wall 1, brick 2, bomb card 3, range card
// 4, bomb frame 5 and flame frame 6, each kFrame pixels apart.
Image makeTilesSheet() {
    Image sheet(kFrame * kTileCount, kFrame);
    Image wall = wallTile();
    // The cracks must be added before the wall is copied into the sheet, because the sheet
    // receives the wall as it stands at that point.
    drawWallDetail(wall);
    sheet.draw(floorTile(), 0, 0);
    sheet.draw(wall, kFrame * 1, 0);
    sheet.draw(brickTile(), kFrame * 2, 0);
    sheet.draw(cardWithIcon(bombIcon()), kFrame * 3, 0);
    sheet.draw(cardWithIcon(rangeIcon()), kFrame * 4, 0);
    sheet.draw(drawBombFrame(0), kFrame * 5, 0);
    sheet.draw(drawFlameFrame(4), kFrame * 6, 0);
    return sheet;
}

}  // namespace assetgen
