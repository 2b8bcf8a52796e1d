#pragma once

// Small steps shared by the parts of the window builder. Each object is created, initialised and
// named in one step, then placed, anchored and given its texts and procedures.

#include "toolkit/WS.h"

namespace window_builder {

// Creates `global` as a child of `parent` named `name`, initialises it and sets WSNname.
template <typename Widget>
Widget* create(Widget*& global, WSCbase* parent, const char* name) {
    global = new Widget(parent, name);
    global->initialize();
    global->setPropertyV(WSNname, name);
    return global;
}

void place(WSCbase* object, long x, long y);
void place(WSCbase* object, long x, long y, long width, long height);
void set_width(WSCbase* object, long width);

enum class edge { left, right, top, bottom };
// Keeps `object` at `distance` pixels from its parent's `side` when the parent is resized; without
// a distance, at the distance between their places as given to place() and set_width() (sizes
// left open count as 100 x 30), so place the parent and the object first.
void anchor(WSCbase* object, edge side);
void anchor(WSCbase* object, edge side, long distance);
// Anchors all four sides at their design-time distances.
void anchor_all(WSCbase* object);

// The page (counted from 1) of a child of a page form.
void on_page(WSCbase* object, long page);
void set_text(WSCbase* object, const char* text);
void insensitive(WSCbase* object);
// Plain and split forms have no border.
void no_border(WSCbase* object);
// Input method off (for fields that take ids, numbers and host names).
void input_method_off(WSCbase* object);
// An option menu's items and its initial value.
void set_items(WSCbase* object, const char* items, long value);

// Binds the procedure registered as `procedure` to `trigger` under the procedure instance name
// `instance`. The procedure is looked up by name when it first runs.
void bind(WSCbase* object, const char* procedure, long trigger, const char* instance = "new_ep");

}  // namespace window_builder

// The parts of _create_win_mainwindow, in the order in which it runs them.
void build_mainwindow_ribbon();
void build_mainwindow_columns();
void build_proposition_editor();
void build_statement_editor();
void build_scheme_editor();
