/*
 * Keeps a name-to-function table of event procedures and reports exceptions that end a procedure.
 * Each WSCfunctionRegister object adds its function to the table when built and removes it when
 * destroyed, and wsi::find_procedure looks names up in the same table. report_procedure_exception
 * must run inside a catch block, because it rethrows the exception being handled to read its
 * what() text, and it adds one to the count that procedure_exceptions returns.
 */
#include "toolkit/core/procedures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <typeinfo>

#include <cxxabi.h>

namespace {

// Built on first use, so that registrations from any static initialiser find it.
std::map<std::string, WSCprocedureFunction, std::less<>>& registry() {
    static std::map<std::string, WSCprocedureFunction, std::less<>> procedures;
    return procedures;
}

}  // namespace

// A null name registers nothing, and the destructor then skips the erase too.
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
    // The entry is erased only while it still holds this object's function, so a later
    // registration under the same name outlives the earlier register object.
    auto found = registry().find(name_);
    if (found != registry().end() && found->second == function_) {
        registry().erase(found);
    }
}

namespace wsi {

// The std::less<> comparator lets the string_view be looked up without first building a
// std::string.
WSCprocedureFunction find_procedure(std::string_view procedure_name) {
    auto found = registry().find(procedure_name);
    return found != registry().end() ? found->second : nullptr;
}

}  // namespace wsi

namespace {

unsigned long reported_exceptions = 0;

// Clamped to 1 MiB, so that the length fits the int that a "%.*s" precision takes.
int length_of(std::string_view text) {
    return static_cast<int>(std::min<size_t>(text.size(), 1 << 20));
}

}  // namespace

namespace wsi {

void report_procedure_exception(std::string_view program, std::string_view procedure,
                                std::string_view object) noexcept {
    ++reported_exceptions;
    if (program.empty())
        program = "toolkit";
    // The type of whatever was thrown, std::exception or not, in its source form where the
    // runtime can give it (the demangler returns null when it cannot, memory included).
    const std::type_info* type = abi::__cxa_current_exception_type();
    const char* mangled = type != nullptr ? type->name() : "unknown";
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const char* type_name = demangled != nullptr ? demangled : mangled;
    const char* what = nullptr;
    // Rethrowing the current exception is what lets a std::exception be told apart from any other
    // thrown type. The catch (...) keeps a non-standard exception from leaving this noexcept
    // function.
    try {
        throw;
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
    }
    // The "%.*s" precisions are needed because a string_view need not end in a 0x00 byte.
    std::fprintf(stderr, "%.*s: procedure %.*s (%.*s) ended by an exception: %s%s%s\n",
                 length_of(program), program.data(), length_of(procedure), procedure.data(),
                 length_of(object), object.data(), type_name, what != nullptr ? ": " : "",
                 what != nullptr ? what : "");
    std::fflush(stderr);
    // Freeing null is harmless, so the call is also fine when the demangler failed.
    std::free(demangled);
}

unsigned long procedure_exceptions() noexcept {
    return reported_exceptions;
}

}  // namespace wsi
