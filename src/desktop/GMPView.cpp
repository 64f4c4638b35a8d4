#include "desktop/GMPView.h"

#include <orvek/animation/GMP.h>
#include "animation/FrameConversion.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace orvek {

GMPView::GMPView(QWidget* parent) : QWidget(parent), gmp_(std::make_unique<TGMP>()) {
    setMaximumHeight(TGMP::MaxHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    gmp_->OnFlip = [this](const TDIB16bit& frame) { Show(frame); };
    gmp_->BeforeFlip = [this](TDIB16bit& frame) {
        if (BeforeFlip) PaintOn(frame, BeforeFlip);
    };
    gmp_->OnPaintBackground = [this](TDIB16bit& background) { DrawPicture(background); };
    resize(gmp_->Width(), gmp_->Height());
}

GMPView::~GMPView() = default;

void GMPView::SetBackgroundBitmap(const QImage& picture) {
    picture_ = picture.copy();
    // The background buffer is otherwise drawn only when the view gets a new size, so a
    // picture set after that would never reach a frame: draw it now, for the next frame.
    DrawPicture(gmp_->Background());
    gmp_->BackgroundChanged();
    update();
}

void GMPView::DrawPicture(TDIB16bit& background) {
    background.Fill(0); // no picture, or what it leaves uncovered, is transparent
    if (picture_.isNull()) return;
    PaintOn(background, [this, &background](QPainter& painter) {
        painter.drawImage(QRect(0, 0, background.Width(), background.Height()), picture_);
    });
}

void GMPView::PaintOn(TDIB16bit& buffer, const std::function<void(QPainter&)>& draw) {
    if (buffer.Width() == 0 || buffer.Height() == 0) return;
    // The buffer's own pixels as a 5-5-5 image; its rows lie bottom-up, so the painter is
    // turned upside down and draws in the usual top-down coordinates.
    QImage canvas(reinterpret_cast<uchar*>(buffer.Pixels()), buffer.Width(), buffer.Height(),
                  buffer.RowStride(), QImage::Format_RGB555);
    const int dotsPerMeter = qRound(logicalDpiX() / 0.0254);
    canvas.setDotsPerMeterX(dotsPerMeter);
    canvas.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&canvas);
    painter.translate(0, buffer.Height());
    painter.scale(1, -1);
    draw(painter);
}

void GMPView::Show(const TDIB16bit& frame) {
    if (screen_.width() != frame.Width() || screen_.height() != frame.Height())
        screen_ = QImage(frame.Width(), frame.Height(), QImage::Format_RGB32);
    if (!screen_.isNull())
        ConvertToRgb32(frame, reinterpret_cast<std::uint32_t*>(screen_.bits()),
                       static_cast<int>(screen_.bytesPerLine()));
    update();
    emit Flipped();
}

void GMPView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, screen_);
    // Below a view held to its greatest height nothing is drawn; keep that part plain.
    if (height() > screen_.height())
        painter.fillRect(0, screen_.height(), width(), height() - screen_.height(), Qt::black);
}

void GMPView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    gmp_->Resize(width(), std::min(height(), TGMP::MaxHeight));
}

} // namespace orvek
