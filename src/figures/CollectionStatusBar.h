#pragma once
// The status line of one collection shown in a figure window: a colour square in the
// collection's colour, its title, and its count, mean, standard deviation, 95% quantile and
// maximum. A run writes five texts per observation, so the line only keeps them and comes
// to the screen at the display's rate; RepaintNow shows it at once.

#include <orvek/collections/CollectionFigure.h>

#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <string>

class QTimer;

namespace orvek {

class OrvekCollectionData;

class TCollectionStatusBar : public QWidget, public CollectionStatusLine {
public:
    static constexpr int PanelCount = 7;
    // The widths as designed: the colour square, the title, then the five numbers.
    static constexpr std::array<int, PanelCount> PanelWidths{30, 200, 80, 80, 80, 80, 80};

    // A panel as it is drawn: its frame and the text written in it, which fits the room
    // inside the frame (`Room`), elided with "…" only when the line is too narrow for it.
    struct DrawnPanel {
        QRect Frame;
        QRect Room;
        QString Text;
    };
    // The panels as they are drawn across `area`, with the line's texts and font: a number
    // panel as wide as designed or as its text needs; the title gives way first.
    std::array<DrawnPanel, PanelCount> DrawnPanels(const QRect& area) const;

    // A line for `collection` (which it shows while it lives) headed `caption`.
    TCollectionStatusBar(OrvekCollectionData& collection, const std::string& caption, QWidget* parent);

    void SetPanelText(int panel, const std::string& text) override; // panels 1 to 6
    void RepaintNow() override;
    // While a run goes on, the statistics are formatted once per display frame.
    bool RefreshAtNextFrame() override;
    QString PanelText(int panel) const; // what the panel shows (panel 0 shows a colour)

    // Draws the panels on `painter` within `area`: the window's painting and its printing.
    void PaintPanels(QPainter& painter, const QRect& area) const;
    QSize sizeHint() const override;

    OrvekCollectionData* const Collection; // the collection shown

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void GoDrawPanel(QPainter& painter, const QRect& rect) const; // the colour square

    void ShowFrame();

    std::array<std::string, PanelCount> texts_;
    QTimer* showTimer_;       // brings changed texts to the screen, once per display frame
    bool refreshDue_ = false; // the collection's statistics changed since they were written
    bool refreshing_ = false;
};

} // namespace orvek
