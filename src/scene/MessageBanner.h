#pragma once

#include "gameplay/Countdown.h"

#include <vector>

namespace Tovo {

class Graphics;
class Image;

// The one banner shared by the map and level screens: a pre-rendered text
// image shown as vertical strips that wave while it appears, then fades out,
// vanishes or rolls away to the right. It never owns its image.
class MessageBanner {
public:
    enum AfterMode { Roll = 0, FadeOut = 1, Vanish = 2 };

    // One strip edge: its top and bottom points, texture coordinate, and the
    // roll state.
    struct Edge {
        float topX = 0.0f, topY = 0.0f, topZ = 0.0f;
        float bottomX = 0.0f, bottomY = 0.0f, bottomZ = 0.0f;
        float u = 0.0f;
        float angle = 0.0f;
        float radius = 0.0f;
        float depth = 0.0f;
    };

    static MessageBanner& Instance();

    // Shows `image` with its top-left corner at the origin; nothing when the
    // image is none. A new Start replaces what is shown.
    void Start(int afterMode, int stripCount, float rollSpeed, float rollRadius, Image* image,
               float originX, float originY, float duration, float waveAmplitude);
    void Update(int updateCount);
    // Draws inside the caller's Begin3D/End3D.
    void Draw(Graphics& g);
    bool IsActive() const { return active; }
    void Stop() { active = false; }

    Image* image = nullptr;
    int32_t afterMode = Roll;
    float originX = 0.0f;
    float originY = 0.0f;
    std::vector<Edge> strips;
    float stripWidth = 0.0f;
    float phase = 0.0f;
    Countdown countdown;
    int32_t alpha = 0;
    bool fadingOut = false;
    float waveAmplitude = 0.0f;
    float rollSpeed = 0.0f;
    float rollRadius = 0.0f;
    float angleStep = 0.0f;
    float angleGap = 0.0f;
    bool active = false;

private:
    void PositionEdge(Edge& edge);
};

} // namespace Tovo
