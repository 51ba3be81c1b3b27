// Steps a shown amount towards a target one margin at a time, so a payout label or a balance
// counter counts up in visible steps instead of jumping.
#pragma once

class ValueInterpolater {
public:
    float m_value = 0;
    float m_margin = 0;

    ValueInterpolater() = default;
    ValueInterpolater(float value, float margin) : m_value(value), m_margin(margin) {}

    void UpdateMargin(float newMargin) { m_margin = newMargin; }
    // Moves the tracked value by at most one margin towards `value`; hasReached tells whether it
    // moved. Returns the tracked value.
    float Execute(float value, bool& hasReached);
};
