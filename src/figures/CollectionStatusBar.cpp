#include "figures/CollectionStatusBar.h"

#include "collections/OrvekCollectionData.h"
#include "figures/FigurePainter.h"
#include "kernel/Kernel.h"
#include "library/EventCallback.h"

#include <QPainter>
#include <QTimer>
#include <qdrawutil.h>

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

void TCollectionStatusBar::PaintPanels(QPainter& painter, const QRect& area) const {
    painter.save();
    painter.setFont(font());
    painter.fillRect(area, palette().color(QPalette::Window)); // the page has no background of its own
    int x = area.left();
    for (int panel = 0; panel < PanelCount; ++panel) {
        const int width = PanelWidths[static_cast<std::size_t>(panel)];
        const QRect frame(x, area.top() + 2, width - 2, area.height() - 3);
        qDrawShadePanel(&painter, frame, palette(), true, 1);
        const QRect inside = frame.adjusted(1, 1, -1, -1);
        if (panel == 0) {
            GoDrawPanel(painter, inside);
        } else {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(inside.adjusted(2, 0, -1, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, PanelText(panel));
        }
        x += width;
    }
    painter.restore();
}

void TCollectionStatusBar::GoDrawPanel(QPainter& painter, const QRect& rect) const {
    painter.fillRect(rect, ToQColor(Collection->Color()));
}

} // namespace orvek
