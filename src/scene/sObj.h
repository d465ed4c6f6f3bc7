#pragma once

#include "scene/Property.h"
#include "scene/sListener.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tovo {

class Graphics;
class Image;

// Corners x0, y0, x1, y1, x2, y2, x3, y3 in screen pixels: top-left,
// top-right, bottom-right, bottom-left (clockwise on screen, y downwards).
using ObjQuad = std::array<float, 8>;

// A named, textured quadrilateral of a scene: the base of every scene object.
// Concrete classes read the properties they know in Load, then draw, react to
// pointer and keyboard input forwarded by their screen and report user actions
// to their listener by name.
class sObj {
public:
    sObj() = default;
    sObj(const sObj&) = default;
    sObj& operator=(const sObj&) = default;
    virtual ~sObj() = default;

    virtual int GetIndex() { return index; }
    virtual void SetIndex(int i) { index = i; }
    // Reads `properties` into typed fields.
    virtual void Load() {}
    // Reshapes `quad` to the object's image.
    virtual void FitQuadToImage() {}
    // Hook called by the tree loader after Load.
    virtual void AfterLoad() {}
    // Gives the object's images back to the image table.
    virtual void ReleaseImage() {}
    virtual void SetListener(sListener* l) { listener = l; }
    virtual void Draw(Graphics& g) { (void)g; }
    // One fixed-rate step; `updateCount` is the owning screen's counter.
    virtual void Update(int updateCount) { (void)updateCount; }
    virtual void OnPointerMove(int x, int y) {
        (void)x;
        (void)y;
    }
    virtual bool OnPointerDown(int x, int y, int clickCount) {
        (void)x;
        (void)y;
        (void)clickCount;
        return false;
    }
    virtual bool OnPointerUp(int x, int y, int clickCount) {
        (void)x;
        (void)y;
        (void)clickCount;
        return false;
    }
    virtual void OnWheel(int x, int y, int delta) {
        (void)x;
        (void)y;
        (void)delta;
    }
    virtual void OnKeyUp(int keyCode) { (void)keyCode; }
    virtual void OnKeyDown(int keyCode) { (void)keyCode; }
    virtual void OnCharacter(int ch) { (void)ch; }
    virtual void SetVisible(bool v) { visible = v; }
    // Makes this object its parent's hot object; false for a root.
    virtual bool TakeHot();
    // Hands the hot role to a sibling; false when `other` has another parent.
    virtual bool PassHotTo(sObj* other);
    virtual void UpdateCentre();
    virtual void SetAlpha(int a) { alpha = a; }
    // Called after OnPointerMove by full screens so that an object can give
    // up the hot role once the pointer has left it.
    virtual void OnPointerLeaveCheck(int x, int y) {
        (void)x;
        (void)y;
    }

    // Corner accessors.
    float X(int corner) const { return quad[static_cast<size_t>(corner) * 2]; }
    float Y(int corner) const { return quad[static_cast<size_t>(corner) * 2 + 1]; }

    std::string name;
    ObjQuad quad{};
    float cx = 0.0f;
    float cy = 0.0f;
    int32_t typeCode = 0;
    std::vector<Property> properties;
    sObj* parent = nullptr;
    sObj* hot = nullptr;
    bool visible = true;
    RGB colour;
    int32_t alpha = 255;
    int32_t index = 0;
    sListener* listener = nullptr;
};

// An ordered list of owned scene objects in depth-first pre-order; the first
// object is the root. The tree exists only through each object's parent link.
using Scene = std::vector<std::unique_ptr<sObj>>;

// Creates an object of the class registered for a type code, with every field
// at its creation default. Unknown codes give a plain sObj.
std::unique_ptr<sObj> CreateObject(int typeCode);

// First object in scene order whose name equals `name` exactly, or null.
sObj* FindObject(const Scene& scene, std::string_view name);

// Value of the object's first property with exactly this key, or empty.
std::string GetProperty(const sObj& object, std::string_view key);

// Whether (x, y) lies inside the quad (edges included); assumes the
// clockwise-on-screen corner order of ObjQuad.
bool PointInQuad(const ObjQuad& quad, float x, float y);

// Centre of a quad: midpoint of the midpoints of its top and bottom edges.
void QuadCentre(const ObjQuad& quad, float& cx, float& cy);

} // namespace Tovo
