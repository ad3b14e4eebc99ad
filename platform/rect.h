#pragma once
// Small value types for positions and areas in pixels or tiles, in place of pairs of out
// pointers.
namespace qv {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom lie just outside.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(Point p) const { return p.x >= left && p.y >= top && p.x < right && p.y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace qv
