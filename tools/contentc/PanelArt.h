#pragma once

#include "Raster.h"

#include <vector>

namespace Tovo::Content {

// The level's own picture of what to find, shown on the side panel: a paper
// card of width × height with the objects' pictures (or their silhouettes in
// ink) in a grid below `top` pixels kept free for the words above them.
Raster PanelCard(const std::vector<const Raster*>& objects, int width, int height, int top,
                 bool silhouettes);

} // namespace Tovo::Content
