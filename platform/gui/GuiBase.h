// Basic types of the GUI toolkit.
//
//   CCoord              double; coordinates may be fractional.
//   CPoint {x, y}       offset(dx, dy), operator()(x, y) sets, + - += -= ==.
//   CRect {left, top, right, bottom}
//                       CRect(l, t, r, b), CRect(origin, size); getWidth/width,
//                       getHeight/height, setWidth, setHeight, offset, moveTo, inset,
//                       pointInside (left/top edges in, right/bottom edges out),
//                       pointInsideWithEdges (all four edges in), rectOverlap, bound
//                       (intersect in place), unite, isEmpty, getTopLeft, getCenter.
//   CColor {red, green, blue, alpha}  bytes; MakeCColor(r, g, b, a = 255); the
//                       predefined kBlackCColor, kWhiteCColor, kGreyCColor (7F7F7F),
//                       kRedCColor, kGreenCColor, kBlueCColor, kYellowCColor,
//                       kCyanCColor, kMagentaCColor, kTransparentCColor.
//   CBaseObject         reference counted (starts at 1): remember(), forget() (deletes
//                       at 0), getNbReference(), notify(sender, message) ->
//                       kMessageUnknown (0) / kMessageNotified (1). Toolkit messages
//                       are string constants compared by identity (kMsgCheckIfViewContainer,
//                       kMsgLooseFocus; the timer's CVSTGUITimer::kMsgTimer).
//
// Mouse-and-modifier words (one signed word per press, move and release):
//   kLButton 0x02, kMButton 0x04, kRButton 0x08, kShift 0x10, kControl 0x20,
//   kAlt 0x40, kApple 0x80, kButton4 0x100, kButton5 0x200, kDoubleClick 0x400
//   (presses only). Whole words compare as numbers: 66 is Alt+left and nothing else.
// Mouse handler results (CMouseEventResult):
//   kMouseEventNotImplemented 0, kMouseEventHandled 1 (moves and the release follow),
//   kMouseEventNotHandled 2, kMouseDownEventHandledButDontNeedMovedOrUpEvents 3.
// Cursors (CCursorType): kCursorDefault, kCursorWait, kCursorHSize, kCursorVSize,
//   kCursorSizeAll, kCursorNESWSize, kCursorNWSESize, kCursorCopy, kCursorNotAllowed,
//   kCursorHand.
// Styles (long): kHorizontal 1, kVertical 2, kShadowText 4, kLeft 8, kRight 16,
//   kTop 32, kBottom 64, k3DIn 128, k3DOut 256, kPopupStyle 512, kCheckStyle 1024,
//   kMultipleCheckStyle 1025, kNoTextStyle 2048, kNoDrawStyle 4096,
//   kDoubleClickStyle 8192, kNoFrame 16384.
// Drawing enums: CDrawMode (kCopyMode / kAliasing 0 = no antialiasing, kAntialias 3),
//   CDrawStyle (kDrawStroked, kDrawFilled, kDrawFilledAndStroked), CLineStyle
//   (kLineSolid, kLineOnOffDash), CHoriTxtAlign (kLeftText, kCenterText, kRightText),
//   text faces kBoldFace 1, kItalicFace 2, kUnderlineFace 4.
// Knob modes: kCircularMode 0, kRelativCircularMode 1, kLinearMode 2.
#pragma once

#include <cstdint>

using CCoord = double;

struct CRect;

struct CPoint
{
    CCoord x = 0;
    CCoord y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(CCoord x, CCoord y) : x(x), y(y) {}

    CPoint& operator()(CCoord nx, CCoord ny)
    {
        x = nx;
        y = ny;
        return *this;
    }
    CPoint& offset(CCoord dx, CCoord dy)
    {
        x += dx;
        y += dy;
        return *this;
    }
    bool isInside(const CRect& r) const;

    constexpr bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const CPoint& o) const { return !(*this == o); }
    constexpr CPoint operator+(const CPoint& o) const { return CPoint(x + o.x, y + o.y); }
    constexpr CPoint operator-(const CPoint& o) const { return CPoint(x - o.x, y - o.y); }
    CPoint& operator+=(const CPoint& o) { return offset(o.x, o.y); }
    CPoint& operator-=(const CPoint& o) { return offset(-o.x, -o.y); }
};

struct CRect
{
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b)
    {
    }
    constexpr CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y)
    {
    }

    CRect& operator()(CCoord l, CCoord t, CCoord r, CCoord b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
        return *this;
    }

    constexpr CCoord width() const { return right - left; }
    constexpr CCoord height() const { return bottom - top; }
    constexpr CCoord getWidth() const { return right - left; }
    constexpr CCoord getHeight() const { return bottom - top; }
    void setWidth(CCoord w) { right = left + w; }
    void setHeight(CCoord h) { bottom = top + h; }

    CRect& offset(CCoord dx, CCoord dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    CRect& moveTo(const CPoint& p) { return moveTo(p.x, p.y); }
    CRect& inset(CCoord dx, CCoord dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }

    constexpr CPoint getTopLeft() const { return CPoint(left, top); }
    constexpr CPoint getBottomRight() const { return CPoint(right, bottom); }
    constexpr CPoint getSize() const { return CPoint(right - left, bottom - top); }
    constexpr CPoint getCenter() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool pointInside(const CPoint& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr bool pointInsideWithEdges(const CPoint& p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    constexpr bool rectOverlap(const CRect& r) const
    {
        return r.left < right && r.right > left && r.top < bottom && r.bottom > top;
    }
    // Intersection in place; an empty result has right = left and bottom = top.
    CRect& bound(const CRect& r)
    {
        if (left < r.left) left = r.left;
        if (top < r.top) top = r.top;
        if (right > r.right) right = r.right;
        if (bottom > r.bottom) bottom = r.bottom;
        if (right < left) right = left;
        if (bottom < top) bottom = top;
        return *this;
    }
    // Union in place; an empty rectangle adds nothing.
    CRect& unite(const CRect& r)
    {
        if (r.isEmpty()) return *this;
        if (isEmpty()) return *this = r;
        if (r.left < left) left = r.left;
        if (r.top < top) top = r.top;
        if (r.right > right) right = r.right;
        if (r.bottom > bottom) bottom = r.bottom;
        return *this;
    }

    constexpr bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    constexpr bool operator!=(const CRect& o) const { return !(*this == o); }
};

inline bool CPoint::isInside(const CRect& r) const
{
    return r.pointInside(*this);
}

struct CColor
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    constexpr bool operator==(const CColor& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const CColor& o) const { return !(*this == o); }
};

constexpr CColor MakeCColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return CColor{r, g, b, a};
}

inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};
inline constexpr CColor kYellowCColor{255, 255, 0, 255};
inline constexpr CColor kCyanCColor{0, 255, 255, 255};
inline constexpr CColor kMagentaCColor{255, 0, 255, 255};

enum CMessageResult
{
    kMessageUnknown = 0,
    kMessageNotified = 1,
};

// Asks a view whether it is a container (containers answer kMessageNotified).
extern const char* const kMsgCheckIfViewContainer;
// Sent up the parent chain by a view that gave up the focus; the frame answers.
extern const char* const kMsgLooseFocus;
// True when message is the constant itself or a copy of its text.
bool isToolkitMessage(const char* message, const char* constant);

class CBaseObject
{
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) {}
    CBaseObject& operator=(const CBaseObject&) { return *this; }
    virtual ~CBaseObject() = default;

    virtual void forget()
    {
        if (--nbReference <= 0) delete this;
    }
    virtual void remember() { ++nbReference; }
    virtual CMessageResult notify(CBaseObject* sender, const char* message)
    {
        return kMessageUnknown;
    }
    long getNbReference() const { return nbReference; }

private:
    long nbReference = 1;
};

enum CButton : long
{
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kApple = 1 << 7,
    kButton4 = 1 << 8,
    kButton5 = 1 << 9,
    kDoubleClick = 1 << 10,
};

enum CMouseEventResult
{
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

enum CMouseWheelAxis
{
    kMouseWheelAxisX = 0,
    kMouseWheelAxisY = 1,
};

enum CCursorType
{
    kCursorDefault = 0,
    kCursorWait,
    kCursorHSize,
    kCursorVSize,
    kCursorSizeAll,
    kCursorNESWSize,
    kCursorNWSESize,
    kCursorCopy,
    kCursorNotAllowed,
    kCursorHand,
};

enum CControlStyle : long
{
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kShadowText = 1 << 2,
    kLeft = 1 << 3,
    kRight = 1 << 4,
    kTop = 1 << 5,
    kBottom = 1 << 6,
    k3DIn = 1 << 7,
    k3DOut = 1 << 8,
    kPopupStyle = 1 << 9,
    kCheckStyle = 1 << 10,
    kMultipleCheckStyle = (1 << 10) | 1,
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
    kDoubleClickStyle = 1 << 13,
    kNoFrame = 1 << 14,
};

enum CDrawMode
{
    kCopyMode = 0,
    kAliasing = 0,
    kOrMode = 1,
    kXorMode = 2,
    kAntialias = 3,
};

enum CDrawStyle
{
    kDrawStroked = 0,
    kDrawFilled,
    kDrawFilledAndStroked,
};

enum CLineStyle
{
    kLineSolid = 0,
    kLineOnOffDash,
};

enum CHoriTxtAlign
{
    kLeftText = 0,
    kCenterText,
    kRightText,
};

enum CTxtFace : long
{
    kNormalFace = 0,
    kBoldFace = 1 << 0,
    kItalicFace = 1 << 1,
    kUnderlineFace = 1 << 2,
};

enum CKnobMode
{
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};
