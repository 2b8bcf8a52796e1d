/*
 * Records each object's design-time place in a map keyed by its pointer, and also sets the
 * matching toolkit position and size properties. anchor() without a distance works from those
 * records to find an object's distance to an edge of its parent. A lookup of an object that was
 * never placed adds a 0, 0, 100 x 30 entry, so an unplaced parent counts as that size. The
 * remaining helpers each set one or two toolkit properties or add a procedure.
 */
#include "client/mainwindow_builder.h"

#include <map>

namespace window_builder {

namespace {

// The place each object is given at design time; sizes left open are the toolkit's 100 x 30.
struct design_place {
    long x = 0;
    long y = 0;
    long width = 100;
    long height = 30;
};

// The function-local static exists from the first call, whichever builder part makes it.
std::map<const WSCbase*, design_place>& design_places() {
    static std::map<const WSCbase*, design_place> places;
    return places;
}

}  // namespace

void place(WSCbase* object, long x, long y) {
    design_places()[object].x = x;
    design_places()[object].y = y;
    object->setPropertyV(WSNx, x);
    object->setPropertyV(WSNy, y);
}

void place(WSCbase* object, long x, long y, long width, long height) {
    // Shares the x and y step, so both overloads record the position the same way.
    place(object, x, y);
    design_places()[object].width = width;
    design_places()[object].height = height;
    object->setPropertyV(WSNwidth, width);
    object->setPropertyV(WSNheight, height);
}

void set_width(WSCbase* object, long width) {
    design_places()[object].width = width;
    object->setPropertyV(WSNwidth, width);
}

namespace {

struct anchor_names {
    const char* distance;
    const char* flag;
};

anchor_names names_of(edge side) {
    switch (side) {
        case edge::left:
            return {WSNanchorLeft, WSNanchorLeftFlag};
        case edge::right:
            return {WSNanchorRight, WSNanchorRightFlag};
        case edge::top:
            return {WSNanchorTop, WSNanchorTopFlag};
        case edge::bottom:
            break;
    }
    // The bottom case leaves the switch, so every path returns a pair of names.
    return {WSNanchorBottom, WSNanchorBottomFlag};
}

// The distance between `object` and its parent's `side` in their design places.
long design_distance(const WSCbase* object, edge side) {
    const design_place own = design_places()[object];
    // The parent is looked up as well; an unplaced parent gets a default entry.
    const design_place parent = design_places()[object->getParent()];
    switch (side) {
        case edge::left:
            return own.x;
        case edge::right:
            // For example, a parent 800 wide and an object at x 4 that is 198 wide give 800 - 4 -
            // 198 = 598.
            return parent.width - own.x - own.width;
        case edge::top:
            return own.y;
        case edge::bottom:
            break;
    }
    // For example, a parent 450 high and an object at y 4 that is 442 high give 450 - 4 - 442 = 4.
    return parent.height - own.y - own.height;
}

}  // namespace

void anchor(WSCbase* object, edge side) {
    // The distance is computed from the records as they are now, so later calls to place() do not
    // move an anchor that is already set.
    anchor(object, side, design_distance(object, side));
}

void anchor(WSCbase* object, edge side, long distance) {
    const anchor_names names = names_of(side);
    object->setPropertyV(names.distance, distance);
    object->setPropertyV(names.flag, true);
}

void anchor_all(WSCbase* object) {
    anchor(object, edge::top);
    anchor(object, edge::bottom);
    anchor(object, edge::left);
    anchor(object, edge::right);
}

void on_page(WSCbase* object, long page) {
    object->setPropertyV(WSNuserValue, page);
}

void set_text(WSCbase* object, const char* text) {
    object->setPropertyV(WSNlabelString, text);
}

void insensitive(WSCbase* object) {
    object->setPropertyV(WSNdet, false);
}

void no_border(WSCbase* object) {
    object->setPropertyV(WSNshadowType, -1);
}

void input_method_off(WSCbase* object) {
    object->setPropertyV(WSNenableFep, false);
}

void set_items(WSCbase* object, const char* items, long value) {
    object->setPropertyV(WSNmenuItems, items);
    object->setPropertyV(WSNvalue, value);
}

void bind(WSCbase* object, const char* procedure, long trigger, const char* instance) {
    object->addProcedureV(instance, procedure, nullptr, trigger);
}

}  // namespace window_builder
