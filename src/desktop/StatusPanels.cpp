/*
 * Paints a row of sunken text panels from stored texts and widths. A changed text only arms a
 * single-shot timer, whose timeout asks for the repaint, while a refitted width asks for it
 * directly. Left edges are not stored: painting and PanelLeft each add up the widths, so the two
 * must stay in step.
 */
#include "desktop/StatusPanels.h"

#include <orvek/library/EventCallback.h>

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>

namespace orvek {
namespace {
constexpr int BarHeight = 24;
constexpr int PanelGap = 2;   // between two panels' frames
constexpr int TextMargin = 3; // inside a panel's frame
} // namespace

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent) {
    setFixedHeight(BarHeight);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    repaint_ = new QTimer(this);
    repaint_->setSingleShot(true);
    repaint_->setInterval(CallbackSettings::DisplayFrame);
    connect(repaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void StatusPanels::SetText(int panel, const QString& text) {
    if (texts_.at(panel) == text) return;
    texts_.at(panel) = text;
    // A running timer is left alone, since restarting it would put the repaint off while texts
    // keep changing.
    if (!repaint_->isActive()) repaint_->start();
}

int StatusPanels::PanelLeft(int panel) const {
    int left = 0;
    for (int i = 0; i < panel; ++i)
        left += widths_.at(i);
    return left;
}

void StatusPanels::FitPanelTo(int panel, const QString& widest) {
    // A panel only grows: a text 120 pixels wide needs 120 + 6 + 2 + 2 = 130, so a width of 100
    // becomes 130 and one of 140 stays.
    widths_.at(panel) = std::max(widths_.at(panel), fontMetrics().horizontalAdvance(widest) + 2 * TextMargin + PanelGap + 2);
    update();
}

void StatusPanels::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    int left = 0;
    for (int i = 0; i < PanelCount; ++i) {
        // The last panel reaches to the right end of the bar.
        const int right = i == PanelCount - 1 ? width() : left + widths_[i];
        // The gap comes out of the panel's own width: at left 0 and width 100 the frame covers x 0
        // to 97.
        const QRect frame(left, 2, right - left - PanelGap, height() - 3);
        QStyleOptionFrame option;
        option.initFrom(this);
        option.rect = frame;
        option.lineWidth = 1;
        option.state |= QStyle::State_Sunken;
        option.frameShape = QFrame::Panel;
        style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(frame.adjusted(TextMargin, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, texts_[i]);
        left = right;
    }
}

void StatusPanels::mouseReleaseEvent(QMouseEvent* event) {
    if (mouseUp_) mouseUp_(event->button(), static_cast<int>(event->position().x()));
}

} // namespace orvek
