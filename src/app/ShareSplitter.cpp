#include "ShareSplitter.h"

#include <algorithm>
#include <cmath>

namespace lumatrove {

TShareSplitter::TShareSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    connect(this, &QSplitter::splitterMoved, this, [this] {
        if (Room() > 0)
            Fraction = static_cast<double>(sizes().value(0)) / Room();
        Moved = true;
    });
}

int TShareSplitter::Room() const {
    const int length = orientation() == Qt::Horizontal ? width() : height();
    return length - handleWidth() * std::max(0, count() - 1);
}

void TShareSplitter::SetFirstPart(int pixels) {
    if (Room() > 0)
        Fraction = static_cast<double>(pixels) / Room();
    Apply();
}

void TShareSplitter::SetShare(int tenThousandths) {
    Fraction = static_cast<double>(std::clamp(tenThousandths, 0, Whole)) / Whole;
    Apply();
}

int TShareSplitter::Share() const {
    return static_cast<int>(std::lround(Fraction * Whole));
}

int TShareSplitter::FirstPartIn(int room) const {
    return static_cast<int>(std::lround(Fraction * room));
}

void TShareSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    Apply();
}

// Sizes that do not add up to the room are scaled by the splitter, which would turn a stored
// width into a smaller one at every start: the second part takes exactly what is left.
void TShareSplitter::Apply() {
    const int room = Room();
    if (room <= 0 || count() != 2)
        return;
    const int first = FirstPartIn(room);
    setSizes({first, std::max(1, room - first)});
}

} // namespace lumatrove
