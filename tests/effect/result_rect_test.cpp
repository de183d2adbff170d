/*
 * Tests MergeResultRect, which widens a destination rectangle to take in a source rectangle, with
 * empty rectangles handled as special cases.
 */
#include <gtest/gtest.h>

#include "effect/handlers.h"

namespace {

bool Same(const PF_LRect& a, const PF_LRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(MergeResultRect, Cases) {
    const struct {
        PF_LRect destination, source, expected;
    } cases[] = {
        {{0, 0, 0, 0}, {10, 20, 110, 220}, {10, 20, 110, 220}},  // empty destination: copy
        {{0, 0, 50, 50}, {10, 10, 10, 90}, {0, 0, 50, 50}},      // empty source: unchanged
        {{0, 0, 50, 50}, {40, -5, 60, 20}, {0, -5, 60, 50}},     // union
        {{5, 5, 5, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}},              // both empty: copy
    };
    for (const auto& c : cases) {
        PF_LRect destination = c.destination;
        MergeResultRect(c.source, destination);
        EXPECT_TRUE(Same(destination, c.expected))
            << destination.left << "," << destination.top << "," << destination.right << ","
            << destination.bottom;
    }
}

}  // namespace
