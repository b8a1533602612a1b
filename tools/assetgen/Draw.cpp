/*
 * Signed distance functions (negative inside, in output-pixel units) and fill helpers that pass
 * them to Canvas::fill. Each helper hands Canvas::fill a box around the shape padded by a pixel,
 * because coverage stays above zero up to half a pixel outside the outline. fillShadedEllipse
 * shares the ellipse distance but shades each sample as a lit half-ellipsoid.
 */
#include "Draw.h"

namespace assetgen {

float sdCircle(Vec2 p, Vec2 c, float r) {
    return length(p - c) - r;
}

float sdEllipse(Vec2 p, Vec2 c, float rx, float ry, float angle) {
    // Rotating the point by -angle lets the rest work on an axis-aligned ellipse.
    Vec2 q = rotated(p - c, -angle);
    // k0 is 1 on the outline, and k1 is the gradient length of that scaled radius.
    float k0 = std::hypot(q.x / rx, q.y / ry);
    float k1 = std::hypot(q.x / (rx * rx), q.y / (ry * ry));
    // At the exact centre k1 is 0 and the division would fail, so the centre reports the depth of
    // the smaller radius.
    if (k1 <= 0.0f) {
        return -std::min(rx, ry);
    }
    // Dividing by the gradient turns the scaled radius into distance. For a circle of radius 2 and
    // a point 3 away: k0 = 1.5, k1 = 0.75, and 1.5 * 0.5 / 0.75 = 1.
    return k0 * (k0 - 1.0f) / k1;
}

float sdCapsule(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 pa = p - a, ba = b - a;
    float len2 = dot(ba, ba);
    // h is the point's projection onto the segment, clamped to its ends. A zero-length segment
    // becomes a circle around a.
    float h = len2 > 0.0f ? std::clamp(dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
    return length(pa - ba * h) - r;
}

float sdTaperedCapsule(Vec2 p, Vec2 a, Vec2 b, float ra, float rb) {
    // Work in a frame where the axis runs from a along +y.
    Vec2 axis = b - a;
    float h = length(axis);
    // With a and b together there is no axis to work along, so the larger radius wins.
    if (h <= 1e-5f) {
        return sdCircle(p, a, std::max(ra, rb));
    }
    Vec2 dir = axis * (1.0f / h);
    Vec2 d = p - a;
    // q.x is the unsigned distance from the axis, which makes both sides alike; q.y is the
    // position along the axis from a.
    Vec2 q{std::fabs(d.x * dir.y - d.y * dir.x), dot(d, dir)};
    // s and c are the sine and cosine of the slope of the side. c is clamped to 0 when the radii
    // differ by more than the length.
    float s = (ra - rb) / h;
    float c = std::sqrt(std::max(0.0f, 1.0f - s * s));
    float k = q.x * -s + q.y * c;  // position along the tangent
    // Points before the tangent foot at a measure to a's round end, points past it to b's end, and
    // the rest to the straight side.
    if (k < 0.0f) {
        return length(q) - ra;
    }
    if (k > c * h) {
        return length(q - Vec2{0.0f, h}) - rb;
    }
    return q.x * c + q.y * s - ra;
}

float sdRoundRect(Vec2 p, Vec2 c, float halfW, float halfH, float radius) {
    // d measures past a rectangle shrunk by radius. The outside length plus the negative inside
    // part, minus radius, rounds the corners.
    Vec2 d{std::fabs(p.x - c.x) - halfW + radius, std::fabs(p.y - c.y) - halfH + radius};
    Vec2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return length(outside) + std::min(std::max(d.x, d.y), 0.0f) - radius;
}

void fillCircle(Canvas& cv, Vec2 c, float r, const Rgba& color) {
    cv.fill(
        c.x - r - 1, c.y - r - 1, c.x + r + 1, c.y + r + 1,
        [&](Vec2 p) { return sdCircle(p, c, r); }, [&](Vec2) { return color; });
}

void fillEllipse(Canvas& cv, Vec2 c, float rx, float ry, float angle, const Rgba& color) {
    float r = std::max(rx, ry) + 1;
    cv.fill(
        c.x - r, c.y - r, c.x + r, c.y + r, [&](Vec2 p) { return sdEllipse(p, c, rx, ry, angle); },
        [&](Vec2) { return color; });
}

void strokeLine(Canvas& cv, Vec2 a, Vec2 b, float width, const Rgba& color) {
    float r = width * 0.5f;
    cv.fill(
        std::min(a.x, b.x) - r - 1, std::min(a.y, b.y) - r - 1, std::max(a.x, b.x) + r + 1,
        std::max(a.y, b.y) + r + 1, [&](Vec2 p) { return sdCapsule(p, a, b, r); },
        [&](Vec2) { return color; });
}

void fillTaper(Canvas& cv, Vec2 a, Vec2 b, float ra, float rb, const Rgba& color) {
    float r = std::max(ra, rb) + 1;
    cv.fill(
        std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
        std::max(a.y, b.y) + r, [&](Vec2 p) { return sdTaperedCapsule(p, a, b, ra, rb); },
        [&](Vec2) { return color; });
}

void fillShadedEllipse(Canvas& cv, Vec2 c, float rx, float ry, float angle, const Rgba& base,
                       const Shading& sh) {
    // Light direction (screen x, screen y downwards, towards the viewer).
    const float lx = -0.15f, ly = -0.55f, lz = 0.82f;
    float r = std::max(rx, ry) + 1;
    cv.fill(
        c.x - r, c.y - r, c.x + r, c.y + r, [&](Vec2 p) { return sdEllipse(p, c, rx, ry, angle); },
        [&](Vec2 p) {
            Vec2 q = rotated(p - c, -angle);
            Vec2 n2{q.x / rx, q.y / ry};
            // l2 is clamped to 1 so nz stays real for samples just outside the outline that still
            // get partial coverage.
            float l2 = std::min(dot(n2, n2), 1.0f);
            Vec2 ns = rotated(n2, angle);
            float nz = std::sqrt(1.0f - l2);
            float diff = std::max(0.0f, ns.x * lx + ns.y * ly + nz * lz);
            // Half vector between the light and a viewer straight above.
            float hx = lx, hy = ly, hz = lz + 1.0f;
            float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
            float glint =
                std::pow(std::max(0.0f, (ns.x * hx + ns.y * hy + nz * hz) / hl), sh.shininess);
            float k = sh.ambient + sh.diffuse * diff;
            // scaled keeps alpha, so lighting never changes opacity; the glint adds white, clamped
            // at 1.
            Rgba out = scaled(base, k);
            float s = sh.specular * glint;
            out.r = std::min(1.0f, out.r + s);
            out.g = std::min(1.0f, out.g + s);
            out.b = std::min(1.0f, out.b + s);
            return out;
        });
}

}  // namespace assetgen
