#include "shared/ValueInterpolater.h"

float ValueInterpolater::Execute(float value, bool& hasReached) {
    hasReached = false;
    // A margin of zero or less would never close the gap (or would widen it); the target is then
    // taken at once, and only a real change counts as a step.
    if (!(m_margin > 0)) {
        hasReached = value != m_value;
        m_value = value;
        return m_value;
    }
    if (value >= m_value + m_margin) {
        m_value += m_margin;
        hasReached = true;
    } else if (value <= m_value - m_margin) {
        m_value -= m_margin;
        hasReached = true;
    }
    return m_value;
}
