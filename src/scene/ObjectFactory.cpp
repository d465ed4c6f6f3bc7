/*
 * Maps a numeric type code from a scene record to a newly built object of the matching scene
 * class, so the loader can build objects without knowing their classes. Codes with no case, such
 * as 1 and 2, get a plain sObj.
 */
#include "gameplay/AmbientObjects.h"
#include "gameplay/sObjGameSprite.h"
#include "scene/sObj.h"
#include "scene/sObjButton.h"
#include "scene/sObjEditBox.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSlideBar.h"
#include "scene/sObjSprite.h"

namespace Tovo {

// Ownership passes to the caller. The result is never null because the default case still builds a
// base object.
std::unique_ptr<sObj> CreateObject(int typeCode) {
    switch (typeCode) {
    case 0:
        return std::make_unique<sObjMain>();
    case 3:
        return std::make_unique<sObjSprite>();
    case 4:
        return std::make_unique<sObjButton>();
    case 5:
        return std::make_unique<sObjText>();
    case 6:
        return std::make_unique<sObjProgress>();
    case 7:
        return std::make_unique<sObjGameSprite>();
    case 8:
        return std::make_unique<sObjEditBox>();
    case 9:
        return std::make_unique<sObjWater>();
    case 10:
        return std::make_unique<sObjListbox>();
    case 11:
        return std::make_unique<sObjCheck>();
    case 12:
        return std::make_unique<sObjSlideBar>();
    case 13:
        return std::make_unique<sObjCloud>();
    case 14:
        return std::make_unique<sObjLeaf>();
    default:
        return std::make_unique<sObj>();
    }
}

} // namespace Tovo
