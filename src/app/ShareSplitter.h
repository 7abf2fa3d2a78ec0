#pragma once
// A two-part splitter whose first part keeps its share of the room as the splitter is resized,
// so that both parts grow with the window; dragging the handle sets a new share.

#include <QSplitter>

namespace lumatrove {

class TShareSplitter : public QSplitter {
public:
    static constexpr int Whole = 10000; // a share in ten-thousandths

    TShareSplitter(Qt::Orientation orientation, QWidget* parent);

    // The room the parts share: the splitter's length less its handles.
    int Room() const;
    // Gives the first part `pixels` of the present room; the share follows.
    void SetFirstPart(int pixels);
    void SetShare(int tenThousandths);
    int Share() const;
    // Whether the user has dragged the handle since the window opened.
    bool Dragged() const { return Moved; }
    // The first part's width in a room of `room` pixels at the present share.
    int FirstPartIn(int room) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Apply();

    double Fraction = 0.5;
    bool Moved = false;
};

} // namespace lumatrove
