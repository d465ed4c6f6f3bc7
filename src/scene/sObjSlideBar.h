#pragma once

#include "graphics/Types.h"
#include "scene/sObj.h"

#include <memory>
#include <vector>

namespace Tovo {

// A horizontal carousel owning a row of item objects; it slides them so that
// the chosen item comes to its centre (the first and last items stop one slot
// short of it). Events of its items reach its own listener as OnItemEvent.
class sObjSlideBar : public sObj, public sListener {
public:
    ~sObjSlideBar() override;
    // Takes ownership of `item` and shows it at once.
    virtual void AddItem(std::unique_ptr<sObj> item);
    virtual void RemoveItemByName(const std::string& itemName);
    virtual void Layout();
    virtual void JumpTo(int i);
    virtual void SlideTo(int i);
    virtual Rect ItemBounds(const sObj& item);
    virtual bool ItemInside(const sObj& item);
    // current / (items - 1); 0 with fewer than two items.
    virtual float GetPosition();

    void Load() override;
    void ReleaseImage() override;
    void Draw(Graphics& g) override;
    void Update(int updateCount) override;
    void OnPointerMove(int x, int y) override;
    bool OnPointerDown(int x, int y, int clickCount) override;
    bool OnPointerUp(int x, int y, int clickCount) override;

    void OnClick(std::string itemName) override;
    void OnCheck(std::string itemName, bool checked) override;
    void OnValue(std::string itemName, float value) override;
    void OnSelect(std::string itemName, std::string text) override;

    int32_t gap = 0;
    float damp = 0.0f;
    int32_t current = 0;
    float remaining = 0.0f;
    float travelled = 0.0f;
    float slideSpeed = 0.0f;
    float velocity = 0.0f;
    std::vector<std::unique_ptr<sObj>> items;

private:
    // Shift (dx, dy) that brings item i to the centre, with the end rule.
    void EndRuleShift(size_t i, float& dx, float& dy);
    void ForwardItemEvent(const std::string& itemName);
};

} // namespace Tovo
