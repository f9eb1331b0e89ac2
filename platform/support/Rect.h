// BRect: left, top, right and bottom in pixels. Both edges belong to the
// rectangle, so (0, 0, 199, 379) is 200 by 380 pixels and Width() is 199.
#ifndef _RECT_H
#define _RECT_H

#include <Point.h>

#include <algorithm>

class BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	// Right and bottom lie before left and top, so IsValid() is false and operator| ignores this
	// rectangle: a union can start from it.
	constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
		: left(leftTop.x),
		  top(leftTop.y),
		  right(rightBottom.x),
		  bottom(rightBottom.y)
	{
	}

	void Set(float l, float t, float r, float b)
	{
		left = l;
		top = t;
		right = r;
		bottom = b;
	}

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	BPoint LeftBottom() const { return BPoint(left, bottom); }
	BPoint RightTop() const { return BPoint(right, top); }

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	// Adding 0.5 before the cast rounds: 198.6 gives 199, where a bare cast gives 198.
	int32 IntegerWidth() const { return (int32)(right - left + 0.5f); }
	int32 IntegerHeight() const { return (int32)(bottom - top + 0.5f); }
	bool IsValid() const { return left <= right && top <= bottom; }

	BRect& OffsetBy(float dx, float dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
		return *this;
	}
	BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
	// Shifts by the distance to the new corner, so the size stays: (10, 10, 19, 19) moved to (0,
	// 0) shifts by -10 and gives (0, 0, 9, 9).
	BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
	BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
	BRect OffsetByCopy(float dx, float dy) const
	{
		BRect r(*this);
		return r.OffsetBy(dx, dy);
	}
	BRect OffsetByCopy(BPoint d) const { return OffsetByCopy(d.x, d.y); }
	BRect OffsetToCopy(float x, float y) const
	{
		BRect r(*this);
		return r.OffsetTo(x, y);
	}
	BRect OffsetToCopy(BPoint p) const { return OffsetToCopy(p.x, p.y); }
	BRect& InsetBy(float dx, float dy)
	{
		// Both sides move, so the width shrinks by 2 * dx; a negative dx grows it, and too large a
		// one leaves an invalid rectangle.
		left += dx;
		right -= dx;
		top += dy;
		bottom -= dy;
		return *this;
	}
	BRect InsetByCopy(float dx, float dy) const
	{
		BRect r(*this);
		return r.InsetBy(dx, dy);
	}

	bool Contains(BPoint p) const
	{
		return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
	}
	bool Contains(BRect r) const
	{
		return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
	}
	bool Intersects(BRect r) const
	{
		// A shared edge is enough: (0, 0, 9, 9) meets (9, 0, 19, 9) in column 9, but not (10, 0,
		// 19, 9).
		return IsValid() && r.IsValid() && r.left <= right && r.right >= left && r.top <= bottom
			&& r.bottom >= top;
	}

	// Intersection and bounding union.
	BRect operator&(BRect r) const
	{
		// Rectangles that do not meet give an invalid result, so check IsValid(): (0, 0, 9, 9) &
		// (20, 0, 29, 9) is (20, 0, 9, 9).
		return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
			std::min(bottom, r.bottom));
	}
	BRect operator|(BRect r) const
	{
		// Otherwise a default rectangle would stretch the union to (0, 0).
		if (!IsValid())
			return r;
		if (!r.IsValid())
			return *this;
		return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
			std::max(bottom, r.bottom));
	}

	bool operator==(BRect r) const
	{
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	bool operator!=(BRect r) const { return !(*this == r); }
};

#endif
