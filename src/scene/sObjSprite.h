#pragma once

#include "scene/sObj.h"

namespace Tovo {

// A scene object that shows one cel of an image from the image table on its
// quad, in normal or additive blending.
class sObjSprite : public sObj {
public:
    sObjSprite() = default;
    sObjSprite(const sObjSprite&) = default;
    sObjSprite& operator=(const sObjSprite&) = default;
    ~sObjSprite() override = default;

    void Load() override;
    void FitQuadToImage() override;
    void ReleaseImage() override;
    void Draw(Graphics& g) override;

    Image* image = nullptr;
    // The key under which Load took `image` (empty when it holds none).
    std::string imageKey;
    bool additive = false;
};

// The settings object of the scene "Main": the game's identity and screen size.
class sObjMain : public sObj {
public:
    ~sObjMain() override = default;

    void Load() override;

    std::string gameName;
    std::string company;
    std::string version;
    std::string dataPath;
    int32_t xRes = 0;
    int32_t yRes = 0;
};

// Applies one of the keys shared by most objects: "_colObj" sets the colour
// and "_iAlph" the alpha. Returns whether the key was one of them.
bool ApplyColourKey(sObj& object, const Property& property);

} // namespace Tovo
