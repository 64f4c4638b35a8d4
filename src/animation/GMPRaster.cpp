// Scan conversion of the view: the per-row edge tables and the five render modes.
#include <orvek/animation/GMP.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvek {

namespace {
constexpr float NearLimit = 0.01f; // edges reaching this close to the eye plane are not drawn

// Guards the division by Z in the projections. Polygons that passed LightPolygon are far beyond
// this limit, so it matters chiefly for wireframe.
bool TooNear(const Point3D& a, const Point3D& b) {
    return std::fabs(a.Z) <= NearLimit || std::fabs(b.Z) <= NearLimit;
}

// Texture coordinates (row, column) of each vertex of a quadrilateral and of a triangle.
constexpr int QuadTexture[4][2] = {{127, 0}, {127, 127}, {0, 127}, {0, 0}};
// The first vertex takes the middle of the texture's left side, the other two its right-hand
// corners, so the order of the vertices decides how the picture lies.
constexpr int TriangleTexture[3][2] = {{63, 0}, {0, 127}, {127, 127}};
} // namespace

// With `prepared` true the camera polygons are used as they are, so they must come from a
// PrepareObject made with the present camera and, for the filled modes, with lighting.
void TGMP::DrawObject(TPolygonSet& set, bool prepared) {
    if (!prepared) PrepareObject(set);
    const int count = set.Count();
    switch (RenderMode) {
    case rmWireframe:
        if (CanvasMode)
            DrawCanvasLines(set);
        else
            DrawOutline(set);
        break;
    case rmSolid:
        for (int i = 0; i < count; ++i) {
            // One colour for the whole set, in model order: the depth buffer alone settles what is
            // in front.
            if (set.Camera(i).Visible) DrawFilled(set.Camera(i), set.PixelColour);
        }
        break;
    case rmSolidShade:
        // The depth buffer still decides here; the order matters where depths are equal, as the
        // later polygon then wins.
        SortByDepth(set);
        for (int i = 0; i < count; ++i) {
            if (set.Camera(i).Visible) DrawFilled(set.Camera(i), set.Camera(i).PixelColour);
        }
        break;
    case rmSolidTexture:
    case rmShadedTexture:
        // Textured rows neither read nor write the depth buffer, so the sorting alone hides far
        // faces, and a set drawn later covers one drawn before it.
        SortByDepth(set);
        for (int i = 0; i < count; ++i) {
            if (set.Camera(i).Visible) DrawTextured(set.Camera(i), RenderMode == rmShadedTexture);
        }
        break;
    }
}

void TGMP::DrawOutline(TPolygonSet& set) {
    currentColour_ = set.PixelColour;
    for (int i = 0; i < set.Count(); ++i) {
        const TPolygon& polygon = set.Camera(i);
        // Reset for each polygon, since a row has room for one left and one right end.
        ResetEdges();
        for (int v = 0; v < polygon.VertexCount; ++v)
            EnterEdge(polygon.Vertices[v], polygon.Vertices[(v + 1) % polygon.VertexCount], true);
        // Plots just the two ends of each row; edges lying along a single row were drawn by
        // EnterEdge.
        FillEdges(false);
    }
}

void TGMP::DrawFilled(const TPolygon& polygon, std::uint16_t colour) {
    currentColour_ = colour;
    ResetEdges();
    for (int v = 0; v < polygon.VertexCount; ++v)
        EnterEdge(polygon.Vertices[v], polygon.Vertices[(v + 1) % polygon.VertexCount], false);
    FillEdges(true);
}

void TGMP::DrawTextured(const TPolygon& polygon, bool shaded) {
    // Both tables become pointers to coordinate pairs here, so VertexCount is what keeps the index
    // inside the chosen one.
    const auto& coordinates = polygon.VertexCount == 4 ? QuadTexture : TriangleTexture;
    ResetEdges();
    for (int v = 0; v < polygon.VertexCount; ++v) {
        const int w = (v + 1) % polygon.VertexCount;
        EnterTextureEdge(polygon.Vertices[v], polygon.Vertices[w], coordinates[v][0], coordinates[v][1],
                         coordinates[w][0], coordinates[w][1]);
    }
    FillTextureRows(shaded, polygon.Shade);
}

void TGMP::ResetEdges() {
    for (int row = 0; row < height_; ++row)
        edges_[row] = EdgeRow{EmptyRow, 0, -1.0E38f, 1.0E38f};
    // An empty range, first above last: if no edge is entered, the fill loops do not run.
    firstRow_ = height_ + 1;
    lastRow_ = -1;
}

// An edge wholly outside the frame still marks the nearest border row; the fill loops skip it if
// that row stayed empty.
void TGMP::WidenUsedRows(int lowRow, int highRow) {
    // With no rows the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    if (height_ == 0) return;
    firstRow_ = std::min(firstRow_, std::clamp(lowRow, 0, height_ - 1));
    lastRow_ = std::max(lastRow_, std::clamp(highRow, 0, height_ - 1));
}

void TGMP::EnterEdge(const Point3D& a, const Point3D& b, bool outline) {
    if (TooNear(a, b)) return;
    int columnA, rowA, columnB, rowB;
    Project(a, columnA, rowA);
    Project(b, columnB, rowB);
    float depthA = a.Z, depthB = b.Z;
    if (rowA == rowB) {
        // Only the outline draws an edge along one row, and at once.
        if (outline) {
            // DrawSpan fills from left to right and draws nothing for a reversed span, so the ends
            // and their depths are swapped together.
            if (columnB < columnA) {
                std::swap(columnA, columnB);
                std::swap(depthA, depthB);
            }
            frame_->DrawSpan(rowA, columnA, columnB, depthA, depthB, currentColour_, true);
        }
        // In a filled polygon the neighbouring edges supply both ends of this row.
        return;
    }
    // Ordered from low to high row, so the row count below is positive and the loop runs upwards.
    if (rowB < rowA) {
        std::swap(rowA, rowB);
        std::swap(columnA, columnB);
        std::swap(depthA, depthB);
    }
    const double rows = static_cast<double>(rowB) - rowA;
    const double columnStep = (static_cast<double>(columnB) - columnA) / rows;
    const double depthStep = (static_cast<double>(depthB) - depthA) / rows;
    const int from = std::max(rowA, 0);
    const int to = std::min(rowB, height_ - 1);
    for (int row = from; row <= to; ++row) {
        // Counted from the true start even if that lies outside the frame: with rowA = -4, row 0
        // uses k = 4. An edge from column 10 at row 5 to column 20 at row 10 has step 2 and
        // reaches column 14 at row 7.
        const double k = static_cast<double>(row) - rowA;
        const int column = RoundEven(columnA + columnStep * k);
        const float depth = static_cast<float>(depthA + depthStep * k);
        EdgeRow& edge = edges_[row];
        // The first edge to reach a row sets both ends; later ones push them outwards, so the row
        // finally spans the outermost columns.
        if (edge.Left == EmptyRow) {
            edge = EdgeRow{column, column, depth, depth};
            continue;
        }
        if (column <= edge.Left) {
            edge.Left = column;
            edge.LeftDepth = depth;
        }
        if (column >= edge.Right) {
            edge.Right = column;
            edge.RightDepth = depth;
        }
    }
    WidenUsedRows(rowA, rowB);
}

void TGMP::FillEdges(bool fill) {
    const int lastColumn = width_ - 1;
    for (int row = firstRow_; row <= lastRow_; ++row) {
        const EdgeRow& edge = edges_[row];
        // Rows that no edge reached, or whose span lies wholly beside the frame, have nothing to
        // draw.
        if (edge.Left == EmptyRow || edge.Left > lastColumn || edge.Right < 0) continue;
        frame_->DrawSpan(row, std::max(edge.Left, 0), std::min(edge.Right, lastColumn), edge.LeftDepth,
                         edge.RightDepth, currentColour_, fill);
    }
}

void TGMP::EnterTextureEdge(const Point3D& a, const Point3D& b, int ra, int ca, int rb, int cb) {
    if (TooNear(a, b)) return;
    int columnA, rowA, columnB, rowB;
    Project(a, columnA, rowA);
    Project(b, columnB, rowB);
    if (rowA == rowB) return;
    if (rowB < rowA) {
        std::swap(rowA, rowB);
        std::swap(columnA, columnB);
        // The texture coordinates belong to the ends and are swapped with them, or the picture
        // would run backwards along this edge.
        std::swap(ra, rb);
        std::swap(ca, cb);
    }
    const int rows = rowB - rowA;
    const double columnStep = (static_cast<double>(columnB) - columnA) / rows;
    // Texture coordinates in fixed point with 8 fraction bits.
    const long long rStart = ra * 256, cStart = ca * 256;
    // The division drops the remainder, so the far end can fall just short: 0 to 127 over 10 rows
    // steps by 3251, giving 63 at row 5 and 126 at row 10.
    const long long rStep = (rb * 256 - rStart) / rows;
    const long long cStep = (cb * 256 - cStart) / rows;
    const int from = std::max(rowA, 0);
    const int to = std::min(rowB, height_ - 1);
    for (int row = from; row <= to; ++row) {
        const long long k = row - rowA;
        const int column = RoundEven(columnA + columnStep * static_cast<double>(k));
        const auto r = static_cast<std::int32_t>((rStart + rStep * k) >> 8);
        const auto c = static_cast<std::int32_t>((cStart + cStep * k) >> 8);
        EdgeRow& edge = edges_[row];
        TextureRow& texture = textureEdges_[row];
        if (edge.Left == EmptyRow) {
            // The depths stay at their reset values, as the textured fill does not use them.
            edge.Left = edge.Right = column;
            texture = TextureRow{r, c, r, c};
            continue;
        }
        if (column <= edge.Left) {
            edge.Left = column;
            texture.LeftR = r;
            texture.LeftC = c;
        }
        if (column >= edge.Right) {
            edge.Right = column;
            texture.RightR = r;
            texture.RightC = c;
        }
    }
    WidenUsedRows(rowA, rowB);
}

void TGMP::FillTextureRows(bool shaded, int shade) {
    const int lastColumn = width_ - 1;
    for (int row = firstRow_; row <= lastRow_; ++row) {
        const EdgeRow& edge = edges_[row];
        if (edge.Left == EmptyRow || edge.Left > lastColumn || edge.Right < 0) continue;
        const TextureRow& t = textureEdges_[row];
        // Counting both ends keeps the divisor at 1 or more, even for a single column. Coordinates
        // 0 to 127 over 128 columns step by 254, and the last pixel reads texel 126.
        const int columns = edge.Right - edge.Left + 1;
        const int rStep = (t.RightR - t.LeftR) * 256 / columns;
        const int cStep = (t.RightC - t.LeftC) * 256 / columns;
        const int first = std::max(edge.Left, 0);
        const int last = std::min(edge.Right, lastColumn);
        // Columns cut off at the left still count: with Left = -10 drawing starts at column 0, ten
        // steps into the texture.
        int r = t.LeftR * 256 + rStep * (first - edge.Left);
        int c = t.LeftC * 256 + cStep * (first - edge.Left);
        std::uint16_t* pixel = frame_->Row(row) + first;
        for (int column = first; column <= last; ++column, ++pixel) {
            // The masks hold both coordinates to 0 to 127, within the texture.
            const std::uint16_t texel = texture_[(r >> 8 & 127) * TextureSize + (c >> 8 & 127)];
            *pixel = shaded ? shadeTable_.Shade(texel, shade) : texel;
            r += rStep;
            c += cStep;
        }
    }
}

void TGMP::DrawCanvasLines(const TPolygonSet& set) {
    // Lines in the frame's top-down coordinates, each without its last point, clipped to the frame.
    const auto toCanvas = [this](const Point3D& p, double& x, double& y) {
        // Dividing by the absolute Z means no sign has to be put right, as Project does; y is
        // subtracted because these rows count downwards.
        x = centreX_ + FocalLength * static_cast<double>(p.X) / std::fabs(p.Z);
        y = centreY_ - FocalLength * static_cast<double>(p.Y) / std::fabs(p.Z);
    };
    for (int i = 0; i < set.Count(); ++i) {
        const TPolygon& polygon = set.Camera(i);
        for (int v = 0; v < polygon.VertexCount; ++v) {
            const Point3D& a = polygon.Vertices[v];
            const Point3D& b = polygon.Vertices[(v + 1) % polygon.VertexCount];
            if (TooNear(a, b)) continue;
            double x1, y1, x2, y2;
            toCanvas(a, x1, y1);
            toCanvas(b, x2, y2);
            // Clipping comes before rounding, as projected ends may be too large for an int.
            if (!ClipToFrame(x1, y1, x2, y2)) continue;
            DrawLine(RoundEven(x1), RoundEven(y1), RoundEven(x2), RoundEven(y2), set.PixelColour);
        }
    }
}

// Finds the part t0 to t1 of the line inside the bounds and moves the ends there; false means
// nothing is left and the ends are unchanged. With a width of 100, a level line from x = -101 to
// 99 has t0 = 100 / 200 = 0.5 and starts at x = -1.
bool TGMP::ClipToFrame(double& x1, double& y1, double& x2, double& y2) const {
    // Liang-Barsky against the frame widened by one pixel, so that clipped ends stay unseen.
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 + 1.0, width_ - x1, y1 + 1.0, height_ - y1};
    for (int i = 0; i < 4; ++i) {
        // The line runs parallel to this side: it is either wholly outside or not limited by it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the line enters across this side and raises the start; a positive one
        // means it leaves and lowers the end.
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both new ends are worked out from the original start, so it is kept before either is
    // changed.
    const double ox = x1, oy = y1;
    if (t1 < 1.0) {
        x2 = ox + t1 * dx;
        y2 = oy + t1 * dy;
    }
    if (t0 > 0.0) {
        x1 = ox + t0 * dx;
        y1 = oy + t0 * dy;
    }
    return true;
}

// Steps with integer error terms and stops before the end point, so a line of no length draws
// nothing and the corner shared with the next line is drawn once. From (0, 0) to (3, 1) it sets
// (0, 0), (1, 0) and (2, 1).
void TGMP::DrawLine(int x1, int y1, int x2, int y2, std::uint16_t colour) {
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    long long error = static_cast<long long>(dx) + dy;
    int x = x1, y = y1;
    while (x != x2 || y != y2) {
        // Clipped ends may lie a pixel outside, hence the test. The row is turned over because the
        // bitmap counts rows from the bottom.
        if (x >= 0 && x < width_ && y >= 0 && y < height_) frame_->SetPixel(x, height_ - 1 - y, colour);
        // Taken once for both tests, so a single pass can move in x and y together, which makes
        // the diagonal steps.
        const long long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

} // namespace orvek
