#pragma once
// The window of one figure: the axes, labels and collections drawn on a canvas above the
// status lines of the shown collections, a menu to switch the view, set the axes and print,
// and the panel on which the axis ranges and the histogram classes are set.
//
// All drawing goes into the canvas's backing image (FigurePainter), which reaches the screen
// at the display's rate: a run that adds thousands of observations a second draws each one
// into the image but repaints the screen only once per frame.

#include "collections/FigureWindow.h"
#include "figures/FigurePainter.h"

#include <QMainWindow>

#include <vector>

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace orvek {

class TCollectionStatusBar;
class FigureCanvas;

class TCollectionForm : public QMainWindow, public FigureWindow {
public:
    // The window of `figure`; drawn once the figure shows it.
    explicit TCollectionForm(OrvekCollectionFigure& figure);
    ~TCollectionForm() override;

    // FigureWindow
    void SetCaption(const std::string& caption) override;
    void ShowInFront() override;
    CollectionStatusLine& AddStatusLine(OrvekCollectionData& collection, const std::string& caption) override;
    void RemoveStatusLine(CollectionStatusLine& line) override;
    void DrawFigure() override;
    void Repaint() override;
    // The frame's place and size on the screen.
    WindowGeometry Geometry() const override;
    void SetGeometry(const WindowGeometry& geometry) override;

    // Menu handlers.
    void SetBarType();
    void SetGraphType();
    void SetHistogramType();
    void NoneItemClick();
    void AxisItemClick();
    void GoAcceptValues();
    void HideXYValues();
    void GoPrintFigure();

    // Prints the window's image (the figure and its status lines) on `printer`, scaled to fit
    // the page, as vector drawing. False when the printer cannot be started.
    bool PrintFigure(QPrinter& printer);
    // The window's client area (the figure and its status lines) drawn anew on `painter`, in
    // client pixels: what printing scales onto the page.
    void PaintWindow(QPainter& painter);

    // The figure as drawn so far (pending drawing done first), for tests and screenshots.
    const QImage& FigureImage();
    PlotRect PlotArea() const override { return plotArea_; }
    const std::vector<TCollectionStatusBar*>& StatusBars() const { return statusBars_; }
    OrvekCollectionFigure* Figure() const { return figure_; }

protected:
    void closeEvent(QCloseEvent* event) override; // CheckCloseFigure
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FigureCanvas;
    void CreateMenu();
    void CreateXYPanel();
    void LayOut();
    void GoResizeForm();
    void DrawPending(); // the drawing left for the next display frame
    void DrawFigureNow();
    void ShowInvalidValue();

    OrvekCollectionFigure* figure_;
    std::vector<TCollectionStatusBar*> statusBars_; // in the order added; the last is the top one
    PlotRect plotArea_;
    bool fullDrawingPending_ = true;
    bool histogramStale_ = false;

    QWidget* client_ = nullptr;
    FigureCanvas* canvas_ = nullptr;

    QWidget* xyPanel_ = nullptr;
    QGroupBox* xValuesGroup_ = nullptr;
    QGroupBox* yValuesGroup_ = nullptr;
    QLabel* xRangeLabel_ = nullptr;
    QLabel* classLabel_ = nullptr;
    QLineEdit* xMinEdit_ = nullptr;
    QLineEdit* xRangeEdit_ = nullptr;
    QLineEdit* classWidthEdit_ = nullptr;
    QLineEdit* yMinEdit_ = nullptr;
    QLineEdit* yMaxEdit_ = nullptr;
    QGroupBox* histogramTypeGroup_ = nullptr;
    QButtonGroup* histogramTypeButtons_ = nullptr;
};

// Makes TCollectionForm windows: what the collections window gives its figures.
FigureWindowFactory FigureWindows();

} // namespace orvek
