#include "toolkit/core/procedures.h"

#include <map>
#include <string>

namespace {

// Built on first use, so that registrations from any static initialiser find it.
std::map<std::string, WSCprocedureFunction, std::less<>>& registry() {
    static std::map<std::string, WSCprocedureFunction, std::less<>> procedures;
    return procedures;
}

}  // namespace

WSCfunctionRegister::WSCfunctionRegister(const char* procedure_name, WSCprocedureFunction function)
    : name_(procedure_name), function_(function) {
    if (name_ != nullptr) {
        registry()[name_] = function_;
    }
}

WSCfunctionRegister::~WSCfunctionRegister() {
    if (name_ == nullptr) {
        return;
    }
    auto found = registry().find(name_);
    if (found != registry().end() && found->second == function_) {
        registry().erase(found);
    }
}

namespace wsi {

WSCprocedureFunction find_procedure(std::string_view procedure_name) {
    auto found = registry().find(procedure_name);
    return found != registry().end() ? found->second : nullptr;
}

}  // namespace wsi
