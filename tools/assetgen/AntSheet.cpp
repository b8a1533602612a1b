// The ant, seen from above: head with antennae and mandibles, thorax,
// petiole and a striped abdomen, six two-segment legs. Walking moves the legs
// in a tripod gait (front and hind leg of one side with the middle leg of the
// other). The red body turns into the other players' colours by hue rotation,
// while the dark outlines and white highlights stay as they are.

#include <cmath>

#include "Draw.h"
#include "Sheets.h"

namespace assetgen {
namespace {

constexpr int kScale = 4;
constexpr float kDeg = kPi / 180.0f;

const Rgba kBody = rgb255(206, 30, 22);
const Rgba kLeg = rgb255(172, 46, 34);
const Rgba kOutline = rgb255(26, 12, 12);

// Everything that changes from frame to frame.
struct Pose {
    float swing[2][3] = {};  // degrees the leg is turned forward, [side][pair]
    float lift[2][3] = {};   // 0..1, a lifted leg looks shorter from above
    float bob = 0.0f;        // body shift along its axis
    float abdomenShift = 0.0f;
    float abdomenLength = 1.0f;
    float antenna = 0.0f;  // degrees, both antennae swing together
    float droplet = 0.0f;  // radius of the acid drop being laid
};

// Body frame: `forward` is where the head points, `side` is the ant's right.
struct BodyFrame {
    Vec2 origin, forward, side;
    Vec2 at(float u, float v) const { return origin + forward * u + side * v; }
    float angle() const { return std::atan2(forward.y, forward.x); }
};

struct LegShape {
    float attachU, restAngle, femur, tibia, knee;
};

// Front legs reach forward, hind legs back; angles from the forward axis.
const LegShape kLegs[3] = {
    {2.2f, 52.0f, 3.8f, 5.0f, -34.0f},
    {1.0f, 96.0f, 3.8f, 5.0f, 8.0f},
    {-0.2f, 132.0f, 4.4f, 6.2f, 22.0f},
};

struct LegPoints {
    Vec2 hip, knee, foot;
};

LegPoints legPoints(const BodyFrame& bf, const Pose& pose, int sideIndex, int pair) {
    const LegShape& leg = kLegs[pair];
    float s = sideIndex == 0 ? -1.0f : 1.0f;
    float a = (leg.restAngle - pose.swing[sideIndex][pair]) * kDeg;
    float b = a + leg.knee * kDeg;
    float tibia = leg.tibia * (1.0f - 0.22f * pose.lift[sideIndex][pair]);
    Vec2 hip = bf.at(leg.attachU + pose.bob, s * 1.3f);
    Vec2 knee = hip + (bf.forward * std::cos(a) + bf.side * (s * std::sin(a))) * leg.femur;
    Vec2 foot = knee + (bf.forward * std::cos(b) + bf.side * (s * std::sin(b))) * tibia;
    return {hip, knee, foot};
}

void drawLegs(Canvas& cv, const BodyFrame& bf, const Pose& pose) {
    // All outlines first, so that no outline cuts across another leg.
    for (int pass = 0; pass < 2; ++pass) {
        for (int side = 0; side < 2; ++side) {
            for (int pair = 0; pair < 3; ++pair) {
                LegPoints lp = legPoints(bf, pose, side, pair);
                float grow = pass == 0 ? 0.9f : 0.0f;
                const Rgba& c = pass == 0 ? kOutline : kLeg;
                strokeLine(cv, lp.hip, lp.knee, 1.6f + grow, c);
                strokeLine(cv, lp.knee, lp.foot, 1.1f + grow, c);
            }
        }
    }
}

void drawAntennae(Canvas& cv, const BodyFrame& bf, const Pose& pose) {
    for (int pass = 0; pass < 2; ++pass) {
        for (float s : {-1.0f, 1.0f}) {
            float wiggle = pose.antenna * s * 0.5f + pose.antenna * 0.5f;
            Vec2 base = bf.at(7.6f + pose.bob, s * 1.4f);
            float a1 = (62.0f + wiggle) * kDeg, a2 = (12.0f + wiggle) * kDeg;
            Vec2 elbow = base + (bf.forward * std::cos(a1) + bf.side * (s * std::sin(a1))) * 3.4f;
            Vec2 tip = elbow + (bf.forward * std::cos(a2) + bf.side * (s * std::sin(a2))) * 4.2f;
            float grow = pass == 0 ? 0.8f : 0.0f;
            const Rgba& c = pass == 0 ? kOutline : kLeg;
            strokeLine(cv, base, elbow, 0.8f + grow, c);
            strokeLine(cv, elbow, tip, 0.7f + grow, c);
            fillCircle(cv, tip, 0.55f + grow * 0.5f, c);
        }
    }
}

void drawSegment(Canvas& cv, const BodyFrame& bf, float u, float ru, float rv) {
    Vec2 c = bf.at(u, 0.0f);
    fillEllipse(cv, c, ru + 0.75f, rv + 0.75f, bf.angle(), kOutline);
    fillShadedEllipse(cv, c, ru, rv, bf.angle(), kBody);
}

void drawAbdomen(Canvas& cv, const BodyFrame& bf, const Pose& pose) {
    float u = -7.6f + pose.bob + pose.abdomenShift;
    float ru = 5.4f * pose.abdomenLength, rv = 4.3f;
    drawSegment(cv, bf, u, ru, rv);
    Vec2 c = bf.at(u, 0.0f);
    // Darker bands across the abdomen, kept inside its outline.
    for (float band : {-0.05f, -0.5f}) {
        float bu = u + band * ru * 1.4f + 1.2f;
        cv.fill(
            c.x - 7, c.y - 7, c.x + 7, c.y + 7,
            [&](Vec2 p) {
                Vec2 q = p - bf.origin;
                float along = dot(q, bf.forward) - bu;
                float across = dot(q, bf.side);
                float bend = along + 0.06f * across * across;
                float inside = sdEllipse(p, c, ru - 0.3f, rv - 0.3f, bf.angle());
                return std::max(std::fabs(bend) - 0.35f, inside);
            },
            [&](Vec2) { return rgb255(60, 10, 8, 0.55f); });
    }
}

void drawHead(Canvas& cv, const BodyFrame& bf, const Pose& pose) {
    float u = 5.6f + pose.bob;
    // Mandibles: two pincers closing in front of the head.
    for (float s : {-1.0f, 1.0f}) {
        Vec2 root = bf.at(u + 2.0f, s * 1.7f), mid = bf.at(u + 3.7f, s * 1.5f);
        Vec2 tip = bf.at(u + 4.4f, s * 0.4f);
        fillTaper(cv, root, mid, 1.2f, 0.8f, kOutline);
        fillTaper(cv, mid, tip, 0.8f, 0.3f, kOutline);
        fillTaper(cv, root, mid, 0.6f, 0.35f, kLeg);
    }
    drawSegment(cv, bf, u, 3.0f, 3.4f);
    for (float s : {-1.0f, 1.0f}) {
        Vec2 eye = bf.at(u + 0.9f, s * 2.3f);
        fillEllipse(cv, eye, 1.15f, 0.9f, bf.angle(), rgb255(12, 10, 10));
        fillCircle(cv, eye + Vec2{-0.25f, -0.35f}, 0.38f, rgb255(255, 255, 255, 0.9f));
    }
}

void drawShadow(Canvas& cv, const BodyFrame& bf) {
    Vec2 c = bf.at(-1.0f, 0.0f) + Vec2{0.8f, 1.6f};
    fillEllipse(cv, c, 12.5f, 5.5f, bf.angle(), rgb255(0, 0, 0, 0.28f));
}

void drawDroplet(Canvas& cv, const BodyFrame& bf, const Pose& pose) {
    if (pose.droplet <= 0.0f) {
        return;
    }
    // Sits at the tip of the curled abdomen.
    float tip = -7.6f + pose.abdomenShift - 5.4f * pose.abdomenLength;
    Vec2 c = bf.at(tip - 0.2f + pose.bob, 0.0f);
    fillCircle(cv, c, pose.droplet + 1.6f, rgb255(120, 255, 60, 0.25f));
    fillCircle(cv, c, pose.droplet + 0.6f, rgb255(14, 30, 12));
    fillShadedEllipse(cv, c, pose.droplet, pose.droplet, 0.0f, rgb255(110, 230, 60));
}

// `scale` is the canvas's supersampling; the result is kFrame * scale / kScale
// pixels wide, so larger scales draw the same ant at a larger size.
Image drawAnt(Vec2 forward, const Pose& pose, int scale = kScale) {
    Canvas cv(kFrame, kFrame, scale);
    BodyFrame bf;
    bf.forward = forward;
    bf.side = {-forward.y, forward.x};
    bf.origin = Vec2{16.0f, 16.0f} + forward * 0.6f;
    drawShadow(cv, bf);
    drawLegs(cv, bf, pose);
    drawAbdomen(cv, bf, pose);
    drawDroplet(cv, bf, pose);
    drawSegment(cv, bf, -2.3f + pose.bob, 1.3f, 1.0f);  // petiole
    drawSegment(cv, bf, 0.9f + pose.bob, 3.4f, 2.2f);   // thorax
    drawAntennae(cv, bf, pose);
    drawHead(cv, bf, pose);
    return cv.resolve(kScale);
}

// Tripod gait: legs (left front, right middle, left hind) move together,
// the other three in opposite phase. Frame 0 is the standing pose.
Pose walkPose(int frame) {
    Pose pose;
    float phase = 2.0f * kPi * frame / kAntColumns;
    for (int side = 0; side < 2; ++side) {
        for (int pair = 0; pair < 3; ++pair) {
            bool groupA = (side == 0) == (pair != 1);
            float ph = phase + (groupA ? 0.0f : kPi);
            pose.swing[side][pair] = 22.0f * std::sin(ph);
            pose.lift[side][pair] = frame == 0 ? 0.0f : std::max(0.0f, std::cos(ph));
        }
    }
    pose.bob = 0.35f * std::sin(2.0f * phase);
    pose.antenna = 7.0f * std::sin(phase);
    return pose;
}

// Laying a bomb: the ant braces and curls its abdomen under itself, a drop of
// acid swells at the tip and sinks to the ground, and the abdomen relaxes.
Pose layPose(int frame) {
    Pose pose;
    float t = static_cast<float>(frame) / (kAntColumns - 1);
    float push = smoothstep(0.0f, 0.4f, t) * (1.0f - smoothstep(0.65f, 1.0f, t));
    for (int side = 0; side < 2; ++side) {
        pose.swing[side][0] = 10.0f * push;
        pose.swing[side][2] = -12.0f * push;
    }
    pose.abdomenShift = 1.8f * push;
    pose.abdomenLength = 1.0f - 0.3f * push;
    pose.antenna = (frame % 2 == 0 ? 6.0f : -6.0f) * push;
    pose.droplet = 2.4f * smoothstep(0.15f, 0.5f, t) * (1.0f - smoothstep(0.7f, 1.0f, t));
    return pose;
}

}  // namespace

Image makeAntSheet() {
    Image sheet(kFrame * kAntColumns, kFrame * kAntRows);
    const Vec2 down{0, 1}, up{0, -1}, right{1, 0};
    for (int col = 0; col < kAntColumns; ++col) {
        Pose walk = walkPose(col);
        sheet.draw(drawAnt(down, walk), col * kFrame, 0);
        sheet.draw(drawAnt(up, walk), col * kFrame, kFrame);
        sheet.draw(drawAnt(right, walk), col * kFrame, 2 * kFrame);
        sheet.draw(drawAnt(right, layPose(col)), col * kFrame, 3 * kFrame);
    }
    return sheet;
}

// The window icon: a standing ant heading up on a floor-coloured card. Every
// size is drawn from the shapes, not scaled from another size.
Image makeIcon(int size) {
    const int scale = size * kScale / kFrame;
    Canvas card(kFrame, kFrame, scale);
    const Rgba floor = rgb255(32, 20, 14);
    card.fillAll(
        [](Vec2 p) {
            return sdRoundRect(p, Vec2{16.0f, 16.0f}, 15.5f, 15.5f, 5.0f);
        },
        [&floor](Vec2) { return floor; });
    Image icon = card.resolve(kScale);
    icon.draw(drawAnt(Vec2{0, -1}, walkPose(0), scale), 0, 0);
    return icon;
}

}  // namespace assetgen
