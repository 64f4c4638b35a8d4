#include "figures/CollectionForm.h"

#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/library/EventCallback.h>
#include "collections/OrvekCollectionFigure.h"
#include "figures/CollectionStatusBar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <charconv>

namespace orvek {

// The area above the status lines: the figure's backing image, brought to the screen once
// per display frame however often it was drawn into.
class FigureCanvas : public QWidget {
public:
    explicit FigureCanvas(TCollectionForm& form, QWidget* parent) : QWidget(parent), form_(form) {
        setObjectName(QStringLiteral("FigureCanvas"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        frame_.setSingleShot(true);
        frame_.setInterval(CallbackSettings::DisplayFrame);
        QObject::connect(&frame_, &QTimer::timeout, this, [this] {
            form_.DrawPending();
            update();
        });
    }

    QImage& Image() { return image_; }
    // The image at the canvas's size; false while the canvas has no area.
    bool FitImage() {
        const QSize wanted = size();
        if (wanted.isEmpty()) return false;
        if (image_.size() != wanted) image_ = QImage(wanted, QImage::Format_RGB32);
        return true;
    }
    bool ImageFits() const { return !image_.isNull() && image_.size() == size(); }
    void ShowSoon() {
        if (!frame_.isActive()) frame_.start();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        form_.DrawPending();
        QPainter painter(this);
        if (ImageFits())
            painter.drawImage(event->rect(), image_, event->rect());
        else
            painter.fillRect(event->rect(), Qt::white);
    }
    void resizeEvent(QResizeEvent*) override { form_.GoResizeForm(); }

private:
    TCollectionForm& form_;
    QImage image_;
    QTimer frame_;
};

namespace {

// A decimal integer, blanks around it allowed.
bool ParseInteger(const std::string& text, std::int64_t& value) {
    const std::string plain = Trimmed(text);
    const char* begin = plain.c_str();
    const char* end = begin + plain.size();
    if (begin != end && *begin == '+') ++begin;
    std::int64_t parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed);
    if (begin == end || error != std::errc() || stop != end) return false;
    value = parsed;
    return true;
}

bool ParseReal(const QLineEdit* edit, double& value) {
    return ParseNumber(edit->text().toStdString(), value);
}

QString Fixed1(double value) {
    return QString::fromStdString(FormatFixed(value, 1));
}

QLineEdit* MakeEdit(const char* name, const QRect& place, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(place);
    return edit;
}

QLabel* MakeLabel(const char* name, const char* text, QPoint place, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(place);
    label->adjustSize();
    return label;
}

// Sizes a settings file may give: kept to what a window can be and, within that, to the
// largest screen.
constexpr int MinWidth = 150, MinHeight = 120, MaxSize = 8192;
// How much of a window has to lie on a screen so that the user can take hold of it.
constexpr int VisibleWidth = 100, VisibleHeight = 30;

} // namespace

TCollectionForm::TCollectionForm(OrvekCollectionFigure& figure) : figure_(&figure) {
    // GoCreateCollectionForm
    setObjectName(QStringLiteral("CollectionForm"));
    setFont(FigureFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 255, 225)); // the form's info-background colour
    setPalette(colours);
    resize(484, 314);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client_);
    client_->installEventFilter(this);
    canvas_ = new FigureCanvas(*this, client_);
    CreateMenu();
    CreateXYPanel();

    // Right and bottom follow the canvas from the first status line on.
    plotArea_ = {50, 10, width() - RightMargin, height() - 30};
}

TCollectionForm::~TCollectionForm() {
    // The figure is gone or going; the children go with the window, without relaying it out.
    figure_ = nullptr;
    client_->removeEventFilter(this);
}

void TCollectionForm::CreateMenu() {
    QMenu* figureMenu = menuBar()->addMenu(QStringLiteral("&Figure"));
    figureMenu->setObjectName(QStringLiteral("FigureItem"));
    const auto item = [this](QWidget* menu, const char* name, const char* text,
                             void (TCollectionForm::*handler)()) {
        auto* action = new QAction(QString::fromLatin1(text), menu);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        menu->addAction(action);
    };
    item(figureMenu, "BarItem", "&Bar", &TCollectionForm::SetBarType);
    item(figureMenu, "GraphItem", "&Graph", &TCollectionForm::SetGraphType);
    item(figureMenu, "HistogramItem", "&Histogram", &TCollectionForm::SetHistogramType);
    item(figureMenu, "NoneItem", "&None", &TCollectionForm::NoneItemClick);
    item(menuBar(), "AxisItem", "&X/Y-axis", &TCollectionForm::AxisItemClick);
    item(menuBar(), "PrintFigureItem", "&Print", &TCollectionForm::GoPrintFigure);
}

void TCollectionForm::CreateXYPanel() {
    auto* panel = new QWidget(client_);
    xyPanel_ = panel;
    panel->setObjectName(QStringLiteral("XYPanel"));
    panel->setGeometry(40, 0, 289, 217);
    panel->setAutoFillBackground(true);
    panel->hide();
    panel->installEventFilter(this); // Enter and Escape from its edits, as in a dialog

    xValuesGroup_ = new QGroupBox(QStringLiteral("X-axis"), panel);
    xValuesGroup_->setObjectName(QStringLiteral("XValuesGroup"));
    xValuesGroup_->setGeometry(16, 16, 129, 113);
    MakeLabel("Label1", "Minimum", {8, 24}, xValuesGroup_);
    xRangeLabel_ = MakeLabel("XRangeLabel", "Range", {8, 56}, xValuesGroup_);
    classLabel_ = MakeLabel("ClassLabel", "ClassWidth", {8, 88}, xValuesGroup_);
    xMinEdit_ = MakeEdit("XMinEdit", {64, 16, 57, 21}, xValuesGroup_);
    xRangeEdit_ = MakeEdit("XRangeEdit", {64, 48, 57, 21}, xValuesGroup_);
    classWidthEdit_ = MakeEdit("ClassWidthEdit", {64, 80, 57, 21}, xValuesGroup_);

    yValuesGroup_ = new QGroupBox(QStringLiteral("Y-axis"), panel);
    yValuesGroup_->setObjectName(QStringLiteral("YValuesGroup"));
    yValuesGroup_->setGeometry(152, 48, 129, 81);
    MakeLabel("Label2", "Minimum", {8, 24}, yValuesGroup_);
    MakeLabel("Label3", "Maximum", {8, 56}, yValuesGroup_);
    yMinEdit_ = MakeEdit("YMinedit", {64, 16, 57, 21}, yValuesGroup_);
    yMaxEdit_ = MakeEdit("YMaxEdit", {64, 48, 57, 21}, yValuesGroup_);

    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setObjectName(QStringLiteral("ValuesOKButton"));
    ok->setGeometry(152, 8, 65, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TCollectionForm::GoAcceptValues);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), panel);
    cancel->setObjectName(QStringLiteral("ValuesCancelButton"));
    cancel->setGeometry(216, 8, 65, 25);
    cancel->setAutoDefault(true); // Enter on the focused Cancel button cancels
    connect(cancel, &QPushButton::clicked, this, &TCollectionForm::HideXYValues);

    histogramTypeGroup_ = new QGroupBox(QStringLiteral("Show"), panel);
    histogramTypeGroup_->setObjectName(QStringLiteral("HistogramTypeGroup"));
    histogramTypeGroup_->setGeometry(16, 144, 265, 41);
    histogramTypeButtons_ = new QButtonGroup(histogramTypeGroup_);
    auto* columns = new QHBoxLayout(histogramTypeGroup_);
    columns->setContentsMargins(8, 0, 8, 2);
    int index = 0;
    for (const char* text : {"Discrete", "Cumulative", "Both"}) {
        auto* button = new QRadioButton(QString::fromLatin1(text), histogramTypeGroup_);
        histogramTypeButtons_->addButton(button, index++);
        columns->addWidget(button);
    }
}

void TCollectionForm::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void TCollectionForm::ShowInFront() {
    show();
    raise();
    activateWindow();
}

CollectionStatusLine& TCollectionForm::AddStatusLine(OrvekCollectionData& collection,
                                                     const std::string& caption) {
    auto* line = new TCollectionStatusBar(collection, caption, client_);
    statusBars_.push_back(line);
    LayOut();
    line->show();
    line->raise();
    xyPanel_->raise();
    return *line;
}

void TCollectionForm::RemoveStatusLine(CollectionStatusLine& line) {
    const auto found = std::find_if(statusBars_.begin(), statusBars_.end(),
                                    [&](TCollectionStatusBar* bar) { return bar == &line; });
    if (found == statusBars_.end()) return;
    TCollectionStatusBar* bar = *found;
    statusBars_.erase(found);
    delete bar;
    LayOut(); // the canvas grows over the freed place and is drawn anew
}

void TCollectionForm::LayOut() {
    // The newest line on top of the earlier ones, so the plot area above it leaves them free.
    const int width = client_->width();
    int top = client_->height();
    for (TCollectionStatusBar* line : statusBars_) {
        const int height = line->sizeHint().height();
        top -= height;
        line->setGeometry(0, top, width, height);
    }
    canvas_->setGeometry(0, 0, width, std::max(top, 0));
}

bool TCollectionForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) LayOut();
    if (watched == xyPanel_ && event->type() == QEvent::KeyPress) {
        // The edits pass Enter and Escape on to the panel, which is no dialog of its own.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            GoAcceptValues();
            return true;
        }
        if (key == Qt::Key_Escape) {
            HideXYValues();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TCollectionForm::GoResizeForm() {
    // Drawn at the next display frame, or when the canvas is painted before it.
    fullDrawingPending_ = true;
    canvas_->ShowSoon();
}

void TCollectionForm::DrawFigure() {
    // A whole drawing costs a fraction of a millisecond: while a run goes on (the X axis
    // moving on with the clock), it is drawn once at the next display frame, however often
    // it was asked for.
    if (KernelStarted() && GetRunState() == rsRunning) {
        fullDrawingPending_ = true;
        if (figure_ != nullptr) figure_->FValueAdded = false;
        canvas_->ShowSoon();
        return;
    }
    DrawFigureNow();
}

void TCollectionForm::DrawFigureNow() {
    fullDrawingPending_ = false;
    histogramStale_ = false;
    if (!canvas_->FitImage()) {
        // Nothing to draw on yet: drawn in full once the canvas has its size.
        fullDrawingPending_ = true;
        if (figure_ != nullptr) figure_->FValueAdded = false;
        return;
    }
    const QSize size = canvas_->size();
    if (!statusBars_.empty()) {
        plotArea_.Left = PlotLeft(*figure_, QFontMetrics(FigureFont()));
        plotArea_.Right = size.width() - RightMargin;
        plotArea_.Bottom = size.height() - 30;
    }
    QPainter painter(&canvas_->Image());
    orvek::DrawFigure(painter, size.width(), size.height(), figure_, plotArea_, !statusBars_.empty());
    canvas_->ShowSoon();
}

void TCollectionForm::Repaint() {
    if (figure_ == nullptr) return;
    if (fullDrawingPending_ || !canvas_->ImageFits()) {
        // The full drawing to come includes the newest observation.
        figure_->FValueAdded = false;
        fullDrawingPending_ = true;
        canvas_->ShowSoon();
        return;
    }
    if (figure_->ViewType == FigureKind::Histogram) {
        // The histogram draws all its columns from the class counts, whatever changed: once
        // per display frame is enough, however many observations arrived in between.
        histogramStale_ = true;
        canvas_->ShowSoon();
        return;
    }
    QPainter painter(&canvas_->Image());
    orvek::Repaint(painter, *figure_, plotArea_);
    canvas_->ShowSoon();
}

void TCollectionForm::DrawPending() {
    if (fullDrawingPending_) {
        DrawFigureNow();
    } else if (histogramStale_) {
        histogramStale_ = false;
        if (figure_ != nullptr && figure_->ViewType == FigureKind::Histogram && canvas_->ImageFits()) {
            QPainter painter(&canvas_->Image());
            orvek::Repaint(painter, *figure_, plotArea_);
        }
    }
}

const QImage& TCollectionForm::FigureImage() {
    DrawPending();
    return canvas_->Image();
}

void TCollectionForm::closeEvent(QCloseEvent* event) {
    // CheckCloseFigure: the window lives as long as its figure.
    if (figure_ != nullptr) {
        event->ignore();
        showMinimized();
    } else {
        event->accept();
    }
}

void TCollectionForm::SetBarType() {
    figure_->SetViewType(FigureKind::Bar);
    DrawFigure();
}

void TCollectionForm::SetGraphType() {
    figure_->SetViewType(FigureKind::Graph);
    DrawFigure();
}

void TCollectionForm::SetHistogramType() {
    figure_->SetViewType(FigureKind::Histogram);
    figure_->MakeHistograms();
    DrawFigure();
}

void TCollectionForm::NoneItemClick() {
    figure_->SetViewType(FigureKind::None);
    DrawFigure();
}

void TCollectionForm::AxisItemClick() {
    const OrvekCollectionFigure& figure = *figure_;
    const bool histogram = figure.ViewType == FigureKind::Histogram;
    if (histogram) {
        yMinEdit_->setText(QStringLiteral("0"));
        yMaxEdit_->setText(QStringLiteral("100"));
        xRangeLabel_->setText(QStringLiteral("#Classes"));
        xMinEdit_->setText(Fixed1(figure.MinY));
        xRangeEdit_->setText(QString::number(figure.Classes));
        classWidthEdit_->setText(Fixed1(figure.ClassWidth));
        if (QAbstractButton* button = histogramTypeButtons_->button(figure.HistogramView))
            button->setChecked(true);
    } else {
        yMinEdit_->setText(Fixed1(figure.MinY));
        yMaxEdit_->setText(Fixed1(figure.MaxY));
        xRangeLabel_->setText(QStringLiteral("Range"));
        xMinEdit_->setText(Fixed1(figure.MinX));
        xRangeEdit_->setText(Fixed1(figure.MaxX - figure.MinX));
    }
    xRangeLabel_->adjustSize();
    yValuesGroup_->setEnabled(!histogram);
    histogramTypeGroup_->setVisible(histogram);
    classLabel_->setVisible(histogram);
    classWidthEdit_->setVisible(histogram);
    xyPanel_->show();
    xyPanel_->raise();
    xMinEdit_->setFocus();
    xMinEdit_->selectAll();
}

void TCollectionForm::GoAcceptValues() {
    OrvekCollectionFigure& figure = *figure_;
    // Each value is stored as soon as it converts; the first that does not stops here.
    if (figure.ViewType == FigureKind::Histogram) {
        std::int64_t classes = 0;
        if (!ParseReal(xMinEdit_, figure.MinY)) return ShowInvalidValue();
        if (!ParseInteger(xRangeEdit_->text().toStdString(), classes) ||
            !OrvekCollectionFigure::ValidClasses(classes))
            return ShowInvalidValue();
        figure.Classes = static_cast<std::int32_t>(classes);
        if (!ParseReal(classWidthEdit_, figure.ClassWidth)) return ShowInvalidValue();
        figure.HistogramView = static_cast<std::uint8_t>(std::max(histogramTypeButtons_->checkedId(), 0));
        figure.MakeHistograms();
    } else {
        double range = 0;
        if (!ParseReal(xMinEdit_, figure.MinX)) return ShowInvalidValue();
        if (!ParseReal(xRangeEdit_, range)) return ShowInvalidValue();
        figure.MaxX = figure.MinX + range;
        if (!ParseReal(yMinEdit_, figure.MinY)) return ShowInvalidValue();
        if (!ParseReal(yMaxEdit_, figure.MaxY)) return ShowInvalidValue();
    }
    xyPanel_->hide();
    DrawFigure();
}

void TCollectionForm::ShowInvalidValue() {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Invalid value"),
                    QMessageBox::Ok, this);
    box.exec();
}

void TCollectionForm::HideXYValues() {
    xyPanel_->hide();
}

void TCollectionForm::GoPrintFigure() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    if (!PrintFigure(printer))
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("The printer could not be started"));
}

bool TCollectionForm::PrintFigure(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const int width = std::max(client_->width(), 1);
    const int height = std::max(client_->height(), 1);
    const QRect page = painter.viewport();
    const double scale = std::min(double(page.width()) / width, double(page.height()) / height);
    painter.setViewport(page.x(), page.y(), int(width * scale), int(height * scale));
    painter.setWindow(0, 0, width, height);
    PaintWindow(painter);
    return painter.end();
}

void TCollectionForm::PaintWindow(QPainter& painter) {
    // Drawn anew rather than copied from the image, so that a printer gets lines and text.
    DrawPending(); // the plot area follows the canvas
    painter.save();
    painter.setClipRect(0, 0, client_->width(), client_->height());
    orvek::DrawFigure(painter, canvas_->width(), canvas_->height(), figure_, plotArea_, !statusBars_.empty());
    for (const TCollectionStatusBar* line : statusBars_)
        line->PaintPanels(painter, line->geometry());
    painter.restore();
}

// The place is that of the frame, the size that of the window inside it: a window manager
// tells the frame's size only some time after the window was shown, when a settings file has
// long been read, so a frame size read back would make the window grow by its frame each time.
WindowGeometry TCollectionForm::Geometry() const {
    const QRect frame = frameGeometry();
    return {frame.top(), frame.left(), height(), width()};
}

void TCollectionForm::SetGeometry(const WindowGeometry& geometry) {
    // No larger than the largest screen: a figure's pixels cost memory and drawing time.
    int widest = 0, highest = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        widest = std::max(widest, screen->availableGeometry().width());
        highest = std::max(highest, screen->availableGeometry().height());
    }
    const int width = std::clamp(geometry.Width, MinWidth, std::clamp(widest, MinWidth, MaxSize));
    const int height = std::clamp(geometry.Height, MinHeight, std::clamp(highest, MinHeight, MaxSize));
    std::int64_t left = geometry.Left, top = geometry.Top;

    // Keep enough of the window on some screen to take hold of it; else put it on the first.
    bool reachable = false;
    QRect first;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        if (first.isNull()) first = area;
        const std::int64_t overlapWidth = std::min<std::int64_t>(left + width, area.x() + area.width()) -
                                          std::max<std::int64_t>(left, area.x());
        const std::int64_t overlapHeight = std::min<std::int64_t>(top + height, area.y() + area.height()) -
                                           std::max<std::int64_t>(top, area.y());
        if (overlapWidth >= std::min(VisibleWidth, width) &&
            overlapHeight >= std::min(VisibleHeight, height) && top >= area.y() - VisibleHeight)
            reachable = true;
    }
    if (!reachable && !first.isNull()) {
        left =
            std::clamp<std::int64_t>(left, first.x(), std::max(first.x(), first.x() + first.width() - width));
        top = std::clamp<std::int64_t>(top, first.y(),
                                       std::max(first.y(), first.y() + first.height() - height));
    }
    const QPoint place(static_cast<int>(std::clamp<std::int64_t>(left, -MaxSize, 4 * MaxSize)),
                       static_cast<int>(std::clamp<std::int64_t>(top, -MaxSize, 4 * MaxSize)));
    resize(width, height);
    move(place);
    // Until the window manager has told the frame's size, that move placed the window inside
    // the frame there; the frame itself goes there, the window manager knowing its size.
    QWindow* handle = windowHandle();
    if (handle != nullptr && frameGeometry() == QWidget::geometry()) handle->setFramePosition(place);
}

FigureWindowFactory FigureWindows() {
    return [](OrvekCollectionFigure& figure) -> std::unique_ptr<FigureWindow> {
        return std::make_unique<TCollectionForm>(figure);
    };
}

} // namespace orvek
