/*
 * Finds and reports procedure bindings that cannot run. unregistered_procedures reads each live
 * object's bindings through WSCbaseAccess and keeps one line for each binding that has no function
 * and whose name find_procedure does not resolve. check_procedure_bindings joins those lines into
 * a single fatal message.
 */
#include "toolkit/bindings.h"

#include "toolkit/peers.h"

namespace wsi {

std::vector<std::string> unregistered_procedures() {
    std::vector<std::string> faults;
    for (const WSCbase* object : objects()) {
        for (const auto& binding : WSCbaseAccess::bindings(object)) {
            // A binding that has a function never needs a lookup, so it is skipped even when its
            // name is unknown.
            if (binding.function == nullptr && find_procedure(binding.procedure_name) == nullptr) {
                faults.push_back("procedure \"" + binding.procedure_name + "\" bound to " +
                                 object->getInstanceName() + " (trigger " +
                                 std::to_string(binding.trigger) + ") is not registered");
            }
        }
    }
    return faults;
}

void check_procedure_bindings() {
    std::vector<std::string> faults = unregistered_procedures();
    if (faults.empty()) {
        return;
    }
    std::string message = "the windows bind procedures that are not registered:";
    for (const std::string& fault : faults) {
        message += "\n  " + fault;
    }
    fatal(message);
}

}  // namespace wsi
