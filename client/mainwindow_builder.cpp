#include "client/mainwindow_builder.h"

namespace window_builder {

void place(WSCbase* object, long x, long y) {
    object->setPropertyV(WSNx, x);
    object->setPropertyV(WSNy, y);
}

void place(WSCbase* object, long x, long y, long width, long height) {
    place(object, x, y);
    object->setPropertyV(WSNwidth, width);
    object->setPropertyV(WSNheight, height);
}

void set_width(WSCbase* object, long width) {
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
    return {WSNanchorBottom, WSNanchorBottomFlag};
}

}  // namespace

void anchor(WSCbase* object, edge side) {
    object->setPropertyV(names_of(side).flag, true);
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
