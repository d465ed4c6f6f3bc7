/*
 * Animates one shared banner image cut into vertical strips. Each strip lies between two Edge
 * records, so n strips use n + 1 edges. Start lays the edges flat from the origin and starts a
 * countdown. While the countdown runs, Update fades alpha and waves the strip tops. Once it stops,
 * afterMode chooses between fading out, vanishing or rolling the edges onto a circle that travels
 * right until it passes x 800. Draw sends each strip as a tinted two-triangle 3D strip.
 */
#include "scene/MessageBanner.h"

#include "graphics/Geometry.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <cmath>
#include <numbers>

namespace Tovo {

MessageBanner& MessageBanner::Instance() {
    static MessageBanner banner;
    return banner;
}

void MessageBanner::Start(int mode, int stripCount, float speed, float radius, Image* img, float x,
                          float y, float duration, float amplitude) {
    // A null image leaves the banner as it was.
    if (img == nullptr) {
        return;
    }
    if (stripCount < 1) {
        stripCount = 1;
    }
    image = img;
    afterMode = mode;
    originX = x;
    originY = y;
    waveAmplitude = amplitude;
    rollSpeed = speed;
    rollRadius = radius;
    const float w = float(img->width);
    const float h = float(img->height);
    stripWidth = w / float(stripCount);
    // Zero radii or a single strip would divide by zero; they make no roll.
    angleStep = radius != 0.0f ? speed / radius : 0.0f;
    angleGap = (radius != 0.0f && stripCount > 1) ? w / (radius * float(stripCount - 1)) : 0.0f;
    // For example, 4 strips of a 200-wide image give edges at x, x + 50 … x + 200 with u 0, 0.25 …
    // 1.
    strips.assign(size_t(stripCount) + 1, Edge{});
    for (size_t i = 0; i < strips.size(); ++i) {
        Edge& e = strips[i];
        e.topX = e.bottomX = x + float(i) * stripWidth;
        e.topY = y;
        e.bottomY = y + h;
        e.topZ = e.bottomZ = 0.0f;
        e.u = float(i) / float(stripCount);
        // At -pi/2 the depth term 1 + sin is 0, so an edge starts flat at z 0.
        e.angle = -std::numbers::pi_v<float> / 2.0f;
        e.radius = radius;
        e.depth = radius * 0.001f;
    }
    countdown = Countdown(duration, duration, 0.01f);
    phase = 0.0f;
    alpha = 0;
    fadingOut = false;
    active = true;
}

void MessageBanner::PositionEdge(Edge& e) {
    e.topX = e.bottomX = e.radius * std::cos(e.angle) + originX;
    e.topZ = e.bottomZ = e.depth * (1.0f + std::sin(e.angle));
    // The radius shrinks by 0.3 each time it is positioned, and never drops below 0.6.
    if (e.radius - 0.3f > 0.3f) {
        e.radius -= 0.3f;
    }
    e.depth = rollRadius * 0.001f;
}

void MessageBanner::Update(int) {
    if (!active || image == nullptr) {
        return;
    }
    countdown.Tick();
    if (countdown.Running()) {
        // The elapsed fraction is scaled by 1.5, so t reaches 1 at two-thirds of the duration.
        // Halfway through, t is 0.75 and alpha is 191; values above 255 or below 0 are clamped
        // further down.
        const float t = 1.5f * (1.0f - countdown.remaining / countdown.duration);
        float factor = 0.0f;
        if (!fadingOut) {
            alpha = int32_t(t * 255.0f);
            factor = t;
        } else {
            alpha = int32_t((1.0f - t) * 255.0f);
            factor = 1.0f - t;
            // The fade-out ends once (1 - t) * 255 drops below 1, that is when t is above about
            // 0.996.
            if ((1.0f - t) * 255.0f < 1.0f) {
                active = false;
            }
        }
        // The wave amplitude is (1 - factor) * waveAmplitude and becomes 0 once factor passes 1,
        // so the wave flattens as the fade-in completes.
        const float a = factor > 1.0f ? 0.0f : (1.0f - factor) * waveAmplitude;
        const float h = float(image->height);
        for (size_t i = 0; i < strips.size(); ++i) {
            // Each edge is 0.1 further along the sine, and phase moves 0.1 per update, so the wave
            // travels along the strips.
            strips[i].topY = originY + a * std::sin(phase + 0.1f * float(i));
            strips[i].bottomY = strips[i].topY + h;
        }
        phase += 0.1f;
        if (alpha > 255) {
            alpha = 255;
        }
        if (alpha < 0) {
            alpha = 0;
        }
    }
    // This part runs on every update after the countdown has stopped, as long as the banner is
    // active.
    if (!active || countdown.Running()) {
        return;
    }
    if (afterMode == FadeOut) {
        fadingOut = true;
        countdown.Restart();
    } else if (afterMode == Vanish) {
        active = false;
    } else {
        Edge& first = strips.front();
        PositionEdge(first);
        for (size_t i = 1; i < strips.size(); ++i) {
            // first.angle drops by angleStep each update. An edge stays where it is until it falls
            // more than angleGap behind its neighbour, and then follows the first edge at i *
            // angleGap.
            if (strips[i].angle - strips[i - 1].angle > angleGap) {
                strips[i].angle = first.angle + float(i) * angleGap;
                PositionEdge(strips[i]);
            }
        }
        originX += rollSpeed;
        first.angle -= angleStep;
        // Rolling stops once the circle's left side passes x 800.
        if (originX - rollRadius > 800.0f) {
            active = false;
        }
    }
}

void MessageBanner::Draw(Graphics& g) {
    if (!active || image == nullptr || strips.size() < 2) {
        return;
    }
    // The caller's tint setting is saved and restored afterwards.
    const bool tint = g.TintImages();
    g.SetTintImages(true);
    g.SetCurrentColor(Color(255, 255, 255, alpha));
    for (size_t i = 0; i + 1 < strips.size(); ++i) {
        const Edge& l = strips[i];
        const Edge& r = strips[i + 1];
        Vertex3D v[4];
        // Y is negated for the 3D coordinates. Each quad runs bottom then top for the left edge,
        // then for the right edge, with v 1 at the bottom and 0 at the top.
        v[0] = {l.bottomX, -l.bottomY, l.bottomZ, l.u, 1.0f, 0.0f, 0.0f, 0};
        v[1] = {l.topX, -l.topY, l.topZ, l.u, 0.0f, 0.0f, 0.0f, 0};
        v[2] = {r.bottomX, -r.bottomY, r.bottomZ, r.u, 1.0f, 0.0f, 0.0f, 0};
        v[3] = {r.topX, -r.topY, r.topZ, r.u, 0.0f, 0.0f, 0.0f, 0};
        g.PutStrip3D(image, v, 2);
    }
    g.SetTintImages(tint);
}

} // namespace Tovo
