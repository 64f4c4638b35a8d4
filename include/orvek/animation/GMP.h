#pragma once
// The software renderer of the 3D view: polygon sets seen through a camera, lit by one
// directional light, drawn in one of five render modes into a 16-bit frame with a depth
// buffer. The window around it (a Qt widget in the desktop program) shows the frame after
// Flip and draws the background picture and texts through the two hooks below.

#include <orvek/animation/DIB16bit.h>
#include <orvek/animation/PixelColour.h>
#include <orvek/animation/Polygon.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvek {

class TGMP {
public:
    static constexpr int MaxHeight = TDIB16bit::MaxHeight;
    static constexpr int TextureSize = 128;
    static constexpr int EmptyRow = -16000; // left column of a row no edge has touched

    TGMP(); // 200 x 200, light from (100, 0, -100)
    TGMP(const TGMP&) = delete;
    TGMP& operator=(const TGMP&) = delete;
    ~TGMP();

    // Properties.
    float LightStrength = 0.75f;
    TRenderMode RenderMode = rmWireframe;
    std::int32_t FocalLength = 770;
    std::int32_t Ambient = 4;
    Point3D CameraPosition;
    Point3D CameraPositionCopy; // the visibility test's eye point; the owner keeps it equal
    Point3D CameraAngles;       // radians about x, y and z; UpdateCameraAngles after a change
    bool CanvasMode = false;     // outline mode draws lines instead of spans

    PackedColour BackColor() const { return backColor_; }
    void SetBackColor(PackedColour colour); // repaints
    bool EnableBackgroundBitmap() const { return enableBackground_; }
    void SetEnableBackgroundBitmap(bool enable); // repaints
    // Tells that the background buffer was drawn into from outside (a new picture): a frame
    // copies it only while it holds a pixel that is not transparent.
    void BackgroundChanged();

    // Called once per frame by BeginFrame, after the background, with the frame to draw on.
    std::function<void(TDIB16bit& frame)> BeforeFlip;
    // Shows a finished frame (Flip); the window converts it to the screen.
    std::function<void(const TDIB16bit& frame)> OnFlip;
    // Draws the background picture, stretched to the view, into the buffer it is given (Paint).
    std::function<void(TDIB16bit& background)> OnPaintBackground;

    // Operations.
    void UpdateCameraAngles();
    void SetLight(Point3D from, Point3D towards);
    void SetObjectColour(TPolygonSet& set, PackedColour colour) const;
    void PrepareObject(TPolygonSet& set) const;
    void DrawObject(TPolygonSet& set, bool prepared);
    void BeginFrame();
    void Flip();
    void Paint();
    // A new size replaces both buffers; heights above MaxHeight become MaxHeight.
    void Resize(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int CentreX() const { return centreX_; }
    int CentreY() const { return centreY_; }
    Point3D LightDirection() const { return lightDirection_; }
    TDIB16bit& Frame() { return *frame_; }
    const TDIB16bit& Frame() const { return *frame_; }
    TDIB16bit& Background() { return *background_; }
    const ShadeTable& Shades() const { return shadeTable_; }
    // The texture of the two texture modes, row by row; black until the owner fills it.
    std::uint16_t& Texel(int row, int column) { return texture_[row * TextureSize + column]; }

    // Column and row of a camera point (rows count from the bottom).
    void Project(const Point3D& point, int& column, int& row) const;

private:
    struct EdgeRow {
        std::int32_t Left;
        std::int32_t Right;
        float LeftDepth;
        float RightDepth;
    };
    struct TextureRow {
        std::int32_t LeftR, LeftC, RightR, RightC;
    };

    Point3D Turn(Point3D point) const;
    void LightPolygon(TPolygon& polygon, const Point3D& cameraLight) const;
    void SortByDepth(TPolygonSet& set) const;
    void DrawOutline(TPolygonSet& set);
    void DrawCanvasLines(const TPolygonSet& set);
    bool ClipToFrame(double& x1, double& y1, double& x2, double& y2) const;
    void DrawLine(int x1, int y1, int x2, int y2, std::uint16_t colour); // top-down rows
    void DrawFilled(const TPolygon& polygon, std::uint16_t colour);
    void DrawTextured(const TPolygon& polygon, bool shaded);
    void ResetEdges();
    void EnterEdge(const Point3D& a, const Point3D& b, bool outline);
    void EnterTextureEdge(const Point3D& a, const Point3D& b, int ra, int ca, int rb, int cb);
    void FillEdges(bool fill);
    void FillTextureRows(bool shaded, int shade);
    void WidenUsedRows(int lowRow, int highRow);

    int width_ = 200;
    int height_ = 200;
    int centreX_ = 100;
    int centreY_ = 100;
    std::unique_ptr<TDIB16bit> frame_;
    std::unique_ptr<TDIB16bit> background_;
    PackedColour backColor_ = 0;
    bool backgroundHasPixels_ = false;
    bool enableBackground_ = false;
    std::uint16_t currentColour_ = 0;
    std::array<float, 3> sines_{};
    std::array<float, 3> cosines_{1.0f, 1.0f, 1.0f};
    Point3D lightDirection_;
    std::array<EdgeRow, MaxHeight> edges_{};
    std::array<TextureRow, MaxHeight> textureEdges_{};
    int firstRow_ = 0;
    int lastRow_ = -1;
    std::array<std::uint16_t, TextureSize * TextureSize> texture_{};
    ShadeTable shadeTable_;
};

} // namespace orvek
