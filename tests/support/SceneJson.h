#pragma once

// Scene sources for tests: one object as the scene compiler's JSON reads it.

#include "SceneSources.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Tovo::Test {

using SceneCompiler::Json;

// One scene object: name, type, rectangle (x, y, width, height), properties,
// children.
inline Json Obj(const std::string& name, const std::string& type, std::array<int, 4> rect,
                std::vector<std::pair<std::string, std::string>> properties = {},
                std::vector<Json> children = {}) {
    Json o;
    o["name"] = name;
    o["type"] = type;
    o["rect"] = {rect[0], rect[1], rect[2], rect[3]};
    Json props = Json::array();
    for (auto& [k, v] : properties) {
        props.push_back({k, v});
    }
    o["properties"] = props;
    if (!children.empty()) {
        o["children"] = children;
    }
    return o;
}

} // namespace Tovo::Test
