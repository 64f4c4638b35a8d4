#pragma once
// The main window's status bar: four panels of fixed widths side by side, each with a
// text, and the release of a mouse button reported with its x position.

#include <QWidget>

class QTimer;

#include <array>
#include <functional>

namespace orvek {

class StatusPanels : public QWidget {
public:
    static constexpr int PanelCount = 4;

    explicit StatusPanels(QWidget* parent);

    // The texts change with every element made during a run: the bar is repainted at most
    // once per display frame.
    void SetText(int panel, const QString& text);
    QString Text(int panel) const { return texts_.at(panel); }
    int PanelWidth(int panel) const { return widths_.at(panel); }
    int PanelLeft(int panel) const; // the x where the panel begins
    // The width a panel needs for `widest` in the bar's font, with its frame and margins.
    void FitPanelTo(int panel, const QString& widest);
    void SetMouseUpHandler(std::function<void(Qt::MouseButton, int x)> handler) {
        mouseUp_ = std::move(handler);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::array<QString, PanelCount> texts_;
    std::array<int, PanelCount> widths_{100, 100, 100, 50};
    std::function<void(Qt::MouseButton, int)> mouseUp_;
    QTimer* repaint_ = nullptr;
};

} // namespace orvek
