// The radius dialog of the circle figure (see radiusdlg.h).
#include "tools/radiusdlg.h"

#include "geometry/numeric.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "qel/message.h"
#include "tools/distwnd.h"

#include <cstdint>
#include <cstdlib>
#include <messages/tools.h>

namespace {

/// A figure whose ends lie closer than this in both axes was a click.
constexpr std::int32_t kClickSlack = 2;

/// The map's radius is a ground distance in the distance unit, as the title showed it while the
/// figure was dragged and as the distance tool measures; the page's is in page units.
std::string UnitText(bool onPage)
{
    return onPage ? MsgText(kMsgRadiusPageUnit) : MapDistanceUnitName(true);
}

/// The page asks for a whole number, the map for a real one: only the field that applies shows.
std::intptr_t RadiusFilter(Dialog& dialog, const DlgEvent& event, bool onPage)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        DlgShowItem(dialog, onPage ? kItemMapRadius : kItemPageRadius, false);
        DlgShowItem(dialog, onPage ? kItemPageRadius : kItemMapRadius, true);
    }
    return 1;
}

} // namespace

const DlgSchema& ToolRadiusDialogSchema()
{
    static const DlgSchema schema = [] {
        using S = ToolRadiusBlock;
        DlgSchema s{kToolRadiusDialog, "circleradius.ui", sizeof(S), {}};
        auto& c = s.controls;
        c.push_back({kItemPageRadius, "PageRadius", DlgControlType::Edit, DlgBind(&S::pageRadius),
                     DlgControlFlags::None, 0, 0});
        c.push_back({kItemMapRadius, "MapRadius", DlgControlType::Edit, DlgBind(&S::mapRadius),
                     DlgControlFlags::None, 0, 0});
        c.push_back({kItemRadiusUnit, "Unit", DlgControlType::Label, DlgBind(&S::unit),
                     DlgControlFlags::NotSaved, 0, 0});
        c.push_back({kDlgItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
        c.push_back({kDlgItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
        return s;
    }();
    return schema;
}

void ToolRegisterDialogs()
{
    DlgRegister(ToolRadiusDialogSchema());
}

bool ToolCircleDialog(ToolState& s)
{
    if (std::abs(std::int64_t{s.movingPoint.x} - s.anchorPoint.x) >= kClickSlack ||
        std::abs(std::int64_t{s.movingPoint.y} - s.anchorPoint.y) >= kClickSlack)
        return false;
    const bool onPage = s.drawTarget == DrawTarget::Page;
    ToolRadiusBlock block;
    const std::string unit = UnitText(onPage).substr(0, sizeof block.unit - 1);
    unit.copy(block.unit, unit.size());
    const int answer =
        DlgModal(WindowFrame(), kToolRadiusDialog, block,
                 [onPage](Dialog& d, const DlgEvent& e) { return RadiusFilter(d, e, onPage); });
    if (answer != kDlgOk)
        return false;
    // The figure keeps a map radius in miles, as the coordinate routines measure it.
    const double radius = onPage ? double(block.pageRadius) : MapGroundFromUnit(block.mapRadius);
    s.scaleX = s.scaleY = s.radius = radius;
    s.movingPoint = {DblToInt32Clamped(s.centre.x + radius, INT32_MIN, INT32_MAX), s.centre.y};
    return true;
}
