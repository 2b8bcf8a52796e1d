#pragma once
// The start-up check of procedure bindings. Builders bind most procedures by name only; a name
// that no procedure is registered under would otherwise end the program at the first run of that
// procedure, long after start. The toolkit runs this check once the init handlers have built the
// windows, before any initialise procedure and before the event loop. An option item runs its
// procedure through its option's bindings, so the item procedures are checked with them.

#include <string>
#include <vector>

namespace wsi {

// One line per binding without a function whose procedure name is not registered, among the live
// objects in creation order and then binding order. Empty when every binding can run.
std::vector<std::string> unregistered_procedures();

// Ends the program with one message listing every line of unregistered_procedures(); returns
// when there is none.
void check_procedure_bindings();

}  // namespace wsi
