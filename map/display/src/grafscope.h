// Guards of the graphics layer's element stack, for the element contents.
#pragma once

#include "graf/transform.h"

/// Pushes an element for a scope and pops it after (only when the push was taken).
class GrafElementScope
{
public:
    explicit GrafElementScope(PageElementId id) : pushed_(SGrafPushElement(id)) {}
    ~GrafElementScope()
    {
        if (pushed_)
            SGrafPopElement(false);
    }
    GrafElementScope(const GrafElementScope&) = delete;
    GrafElementScope& operator=(const GrafElementScope&) = delete;

private:
    bool pushed_;
};
