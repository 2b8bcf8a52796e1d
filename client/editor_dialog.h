#pragma once
// What the three editor dialogs' activate procedures share.

#include "toolkit/WS.h"

// Whether the activate procedure of `dialog` runs for its OK button (status 1). Cancel and the
// window's close run it with status 0.
inline bool ok_pressed(WSCbase* dialog) {
    auto* editor = static_cast<WSCbaseDialog*>(dialog->cast("WSCbaseDialog"));
    return editor != nullptr && editor->getStatus() == 1;
}
