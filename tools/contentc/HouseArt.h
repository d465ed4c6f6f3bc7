#pragma once

#include "Importer.h"
#include "Raster.h"

#include <string>

namespace Tovo::Content {

// Background painters for rooms of the old house (kitchen, workshop,
// attic): "plaster", "wallpaper", "panelling", "beam", "books", "jars",
// "boxes", "chest", "drawers", "pans", "plates", "cobweb", "curtain",
// "stove", "pegboard", "roundwindow" and "lamp" (see content/README.md for
// their keys). Returns false for any other kind. Throws ContentError naming
// `where` for a malformed op.
bool PaintHouse(cairo_t* cr, const Json& op, int width, int height, const std::string& where,
                Rng& rng);

} // namespace Tovo::Content
