// A procedure that ends by running out of memory is contained like any other, although nothing
// can be allocated any more while it is reported. Its own program: it replaces the allocator.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "toolkit/application.h"
#include "toolkit/sockets.h"

namespace {
// While set, every allocation through operator new fails, as when memory has run out.
bool memory_exhausted = false;
}  // namespace

void* operator new(std::size_t size) {
    if (memory_exhausted)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

void exhaust_memory(WSCbase*) {
    memory_exhausted = true;
    throw std::bad_alloc();
}

TEST(ContainmentTest, ProcedureThatRunsOutOfMemoryEndsAlone) {
    WSGIappDev()->setInstanceName("containment_test");  // made at start-up in a program
    WSCvssocket object(nullptr, "an_object_with_a_long_instance_name");
    object.addProcedureV("new_ep", "a_procedure_with_a_long_name_that_runs_out_of_memory",
                         exhaust_memory, WSEV_ACTIVATE);
    testing::internal::CaptureStderr();
    bool escaped = false;
    try {
        object.execProcedure(WSEV_ACTIVATE);
    } catch (...) {
        escaped = true;
    }
    memory_exhausted = false;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(escaped) << "an exception left the procedure's containment";
    EXPECT_NE(
        log.find("containment_test: procedure a_procedure_with_a_long_name_that_runs_out_of_memory "
                 "(an_object_with_a_long_instance_name) ended by an exception: "
                 "std::bad_alloc"),
        std::string::npos)
        << log;
}

}  // namespace
