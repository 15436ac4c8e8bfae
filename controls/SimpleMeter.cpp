#include "controls/SimpleMeter.h"

#include "common/TextFormat.h"
#include "controls/EditorPalette.h"

#include <cmath>
#include <cstring>

SimpleMeter::SimpleMeter(const CRect& size)
    : CControl(size, nullptr, 0, nullptr), radius((float)(size.getHeight() / 2))
{
    value = 0.f;
}

bool SimpleMeter::isTypeOf(const char* type) const
{
    // Known as itself and as a view, like the toolkit's plain views.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): not as a control, on purpose
    return (type && std::strcmp(type, "SimpleMeter") == 0) || CView::isTypeOf(type);
}

void SimpleMeter::setValue(float x)
{
    if (x != value) value = clamp01(x);
}

CPoint SimpleMeter::dotPoint() const
{
    const float a = (value - angleOffset) / angleScale;
    const float r = radius;
    return CPoint(size.left + r + r * std::cos(a) + 0.5f, size.top + r - r * std::sin(a) + 0.5f);
}

void SimpleMeter::draw(CDrawContext* context)
{
    if (shown && context) context->drawPoint(dotPoint(), kEditorColors[kColorAccent]);
    setDirty(false);
}
