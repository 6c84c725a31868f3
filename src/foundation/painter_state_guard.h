#pragma once

// Saves a painter's state for the length of a scope.

#include <QPainter>

namespace qv {

// Saves the painter's state and restores it when the scope ends, also on an exception.
class TPainterStateGuard {
public:
    explicit TPainterStateGuard(QPainter& g) : FG(g) { FG.save(); }
    ~TPainterStateGuard() { FG.restore(); }
    TPainterStateGuard(const TPainterStateGuard&) = delete;
    TPainterStateGuard& operator=(const TPainterStateGuard&) = delete;

private:
    QPainter& FG;
};

} // namespace qv
