#pragma once
// Event procedures: registration by name and the triggers they are bound to (standard library
// only).

#include <string_view>

class WSCbase;

// An event procedure receives the object it runs for.
using WSCprocedureFunction = void (*)(WSCbase*);

// Triggers of WSCbase::addProcedureV and WSCbase::execProcedure.
inline constexpr long WSEV_NONE = -1;           // run only by procedure instance name
inline constexpr long WSEV_INITIALIZE = 0;      // once, after the init handlers, before the loop
inline constexpr long WSEV_ACTIVATE = 2;        // button press, dialog OK/Cancel, timer tick,
                                                // socket connection
inline constexpr long WSEV_VALUE_CH = 3;        // value change
inline constexpr long WSEV_VISIBLE_CH = 5;      // shown or hidden
inline constexpr long WSEV_ITEM_SELECTED = 35;  // list item selected

// Registers a procedure under its name for the life of the object. Meant to be a static object
// in the procedure's own source file: the registry is built on first use, so registration works
// from any static initialiser in any order. Registering a name twice keeps the latest function.
class WSCfunctionRegister {
  public:
    WSCfunctionRegister(const char* procedure_name, WSCprocedureFunction function);
    ~WSCfunctionRegister();
    WSCfunctionRegister(const WSCfunctionRegister&) = delete;
    WSCfunctionRegister& operator=(const WSCfunctionRegister&) = delete;

  private:
    const char* name_;
    WSCprocedureFunction function_;
};

namespace wsi {
// The function registered under `procedure_name`, or null.
WSCprocedureFunction find_procedure(std::string_view procedure_name);

// Writes one line on standard error saying that the procedure `procedure`, run for the object
// `object`, ended by the exception being handled, with the exception's type and, for a
// std::exception, its what() text: "<program>: procedure <procedure> (<object>) ended by an
// exception: <type>: <what>". Call only inside a catch block. Works also when memory ran out:
// the type is then given as the runtime names it.
void report_procedure_exception(std::string_view program, std::string_view procedure,
                                std::string_view object) noexcept;
// How many procedures report_procedure_exception has reported so far.
unsigned long procedure_exceptions() noexcept;
}  // namespace wsi
