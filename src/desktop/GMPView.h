#pragma once
// The 3D view as a widget: it owns the renderer, shows each finished frame 1:1 from a kept
// 32-bit image, draws the background picture into the renderer's background buffer, and
// hands its owner a painter on the frame before anything is drawn into it (BeforeFlip).

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QPainter;

namespace orvek {

class TGMP;
class TDIB16bit;

class GMPView : public QWidget {
    Q_OBJECT

public:
    explicit GMPView(QWidget* parent = nullptr);
    ~GMPView() override;

    TGMP& Renderer() { return *gmp_; }

    // Copies the picture and stretches it to the view; it is shown, with black as
    // transparent, from the next frame on (and stretched again whenever the size changes).
    void SetBackgroundBitmap(const QImage& picture);
    const QImage& BackgroundBitmap() const { return picture_; }

    // Called once per frame with a painter on the frame (top-down coordinates).
    std::function<void(QPainter& canvas)> BeforeFlip;

    // The last frame shown.
    const QImage& Screen() const { return screen_; }

signals:
    void Flipped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Show(const TDIB16bit& frame);
    void PaintOn(TDIB16bit& buffer, const std::function<void(QPainter&)>& draw);
    void DrawPicture(TDIB16bit& background);

    std::unique_ptr<TGMP> gmp_;
    QImage screen_;
    QImage picture_;
};

} // namespace orvek
