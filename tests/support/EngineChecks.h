// Checks the engine's tests share: vectors, colours and rectangles equal within a tolerance (the
// failure names both values), and whether the log holds a line of a level. Header-only, so the
// engine's tests use it without linking the game's test support.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/World.h"

namespace test_support {

inline ::testing::AssertionResult near(const engine::Vec3& a, const engine::Vec3& b, float tolerance = 1e-3f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not near (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

inline ::testing::AssertionResult near(const engine::Color& a, const engine::Color& b,
                                       float tolerance = 1.0f / 255.0f) {
    if (std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance &&
        std::fabs(a.a - b.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "[" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << "] is not near ["
                                         << b.r << ", " << b.g << ", " << b.b << ", " << b.a << "]";
}

inline ::testing::AssertionResult near(const engine::Rect& a, const engine::Rect& b, float tolerance = 1e-3f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.width - b.width) <= tolerance && std::fabs(a.height - b.height) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << a.x << ", " << a.y << ", " << a.width << ", " << a.height
                                         << "} is not near {" << b.x << ", " << b.y << ", " << b.width << ", "
                                         << b.height << "}";
}

// Whether a line of `level` containing `fragment` was logged in `world`.
inline bool logged(engine::World& world, engine::LogLevel level, const std::string& fragment) {
    for (auto& line : world.log().lines())
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace test_support
