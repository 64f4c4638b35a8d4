#include "figures/CollectionStatusBar.h"

#include <orvek/collections/OrvekCollectionData.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/library/EventCallback.h>
#include "figures/FigurePainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <qdrawutil.h>

#include <algorithm>
#include <numeric>

namespace orvek {
TCollectionStatusBar::TCollectionStatusBar(OrvekCollectionData& collection, const std::string& caption,
                                           QWidget* parent)
    : QWidget(parent), Collection(&collection), showTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("CollectionStatusBar"));
    setFont(FigureFont());
    setAutoFillBackground(true);
    texts_[1] = caption;
    showTimer_->setSingleShot(true);
    showTimer_->setInterval(CallbackSettings::DisplayFrame);
    connect(showTimer_, &QTimer::timeout, this, &TCollectionStatusBar::ShowFrame);
}

bool TCollectionStatusBar::RefreshAtNextFrame() {
    if (refreshing_ || !KernelStarted() || GetRunState() != rsRunning) return false;
    refreshDue_ = true;
    if (!showTimer_->isActive()) showTimer_->start();
    return true;
}

void TCollectionStatusBar::ShowFrame() {
    if (refreshDue_) {
        refreshDue_ = false;
        refreshing_ = true;
        Collection->RefreshData();
        refreshing_ = false;
        showTimer_->stop(); // the texts just written are shown now
    }
    update();
}

void TCollectionStatusBar::SetPanelText(int panel, const std::string& text) {
    if (panel < 1 || panel >= PanelCount) return;
    std::string& shown = texts_[static_cast<std::size_t>(panel)];
    if (shown == text) return;
    shown = text;
    if (!showTimer_->isActive()) showTimer_->start();
}

void TCollectionStatusBar::RepaintNow() {
    if (refreshDue_) ShowFrame();
    showTimer_->stop();
    if (isVisible())
        repaint();
    else
        update();
}

QString TCollectionStatusBar::PanelText(int panel) const {
    if (panel < 0 || panel >= PanelCount) return {};
    return QString::fromStdString(texts_[static_cast<std::size_t>(panel)]);
}

QSize TCollectionStatusBar::sizeHint() const {
    int width = 0;
    for (int w : PanelWidths)
        width += w;
    return {width, fontMetrics().height() + 8};
}

void TCollectionStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintPanels(painter, rect());
}

namespace {

constexpr int PanelCount = TCollectionStatusBar::PanelCount;

// The panels laid out across `area` with `texts` (panel 0 shows a colour): a number panel is
// as wide as designed or as its text needs; the title gives way first, and only when even
// the numbers cannot be shown whole are they elided.
std::array<TCollectionStatusBar::DrawnPanel, PanelCount>
LayOutPanels(const std::array<QString, PanelCount>& texts, const QFontMetrics& metrics, const QRect& area) {
    // A panel's frame leaves 2 pixels to the next one, its shade 1 on each side, and the
    // text 2 on the left and 1 on the right.
    constexpr int Border = 2 + 2 + 3;
    constexpr int FirstNumber = 2, SmallestTitle = 24;
    std::array<int, PanelCount> widths = TCollectionStatusBar::PanelWidths;
    std::array<int, PanelCount> needed{};
    for (int panel = FirstNumber; panel < PanelCount; ++panel) {
        needed[panel] = metrics.horizontalAdvance(texts[panel]) + Border;
        widths[panel] = std::max(widths[panel], needed[panel]);
    }
    // Too narrow: the title gives way first, then the numbers' spare room; what is still
    // missing is shared out between the numbers, which are then elided.
    int excess = std::accumulate(widths.begin(), widths.end(), 0) - area.width();
    if (excess > 0) {
        const int title = std::max(SmallestTitle, widths[1] - excess);
        excess -= widths[1] - title;
        widths[1] = title;
    }
    for (int panel = FirstNumber; panel < PanelCount && excess > 0; ++panel) {
        const int spare = std::min(excess, widths[panel] - needed[panel]);
        widths[panel] -= spare;
        excess -= spare;
    }
    if (excess > 0) {
        const int numbers = PanelCount - FirstNumber;
        int room = 0;
        for (int panel = FirstNumber; panel < PanelCount; ++panel)
            room += widths[panel];
        room = std::max(numbers * Border, room - excess);
        for (int panel = FirstNumber; panel < PanelCount; ++panel)
            widths[panel] = room / numbers + (panel - FirstNumber < room % numbers ? 1 : 0);
    }

    std::array<TCollectionStatusBar::DrawnPanel, PanelCount> panels;
    int x = area.left();
    for (int panel = 0; panel < PanelCount; ++panel) {
        TCollectionStatusBar::DrawnPanel& drawn = panels[panel];
        drawn.Frame = QRect(x, area.top() + 2, widths[panel] - 2, area.height() - 3);
        drawn.Room = drawn.Frame.adjusted(1 + 2, 1, -1 - 1, -1);
        // Elided only when it does not fit: eliding a text exactly as wide as its room may
        // still cut it.
        const int room = std::max(0, drawn.Room.width());
        if (panel > 0)
            drawn.Text = metrics.horizontalAdvance(texts[panel]) <= room
                             ? texts[panel]
                             : metrics.elidedText(texts[panel], Qt::ElideRight, room);
        x += widths[panel];
    }
    return panels;
}

} // namespace

std::array<TCollectionStatusBar::DrawnPanel, TCollectionStatusBar::PanelCount>
TCollectionStatusBar::DrawnPanels(const QRect& area) const {
    std::array<QString, PanelCount> texts;
    for (int panel = 0; panel < PanelCount; ++panel)
        texts[panel] = PanelText(panel);
    return LayOutPanels(texts, QFontMetrics(font()), area);
}

void TCollectionStatusBar::PaintPanels(QPainter& painter, const QRect& area) const {
    painter.save();
    painter.setFont(font());
    painter.fillRect(area, palette().color(QPalette::Window)); // the page has no background of its own
    const std::array<DrawnPanel, PanelCount> panels = DrawnPanels(area);
    for (int panel = 0; panel < PanelCount; ++panel) {
        const DrawnPanel& drawn = panels[panel];
        qDrawShadePanel(&painter, drawn.Frame, palette(), true, 1);
        if (panel == 0) {
            GoDrawPanel(painter, drawn.Frame.adjusted(1, 1, -1, -1));
        } else {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(drawn.Room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, drawn.Text);
        }
    }
    painter.restore();
}

void TCollectionStatusBar::GoDrawPanel(QPainter& painter, const QRect& rect) const {
    painter.fillRect(rect, ToQColor(Collection->Color()));
}

} // namespace orvek
