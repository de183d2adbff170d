/*
 * Gives the gradient's arbitrary-data callbacks a small host to run under a fuzzer. The basic
 * suite hands out nothing but a handle suite whose handles are heap blocks counted in
 * live_handles, so a fuzzer can check after disposal that none remain. Each wrapper fills one
 * PF_ArbParamsExtra, marks it with the gradient refcon and sends it through
 * DispatchGradientArbCall. Flatten and Print make the host's two-step call: first ask for a size,
 * then fill a buffer of exactly that size. Check aborts on any broken expectation, so the fuzzer
 * records it as a crash.
 */
#include "fuzz_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gradient/gradient.h"
#include "gradient/gradient_arb.h"
#include "sdk/AE_EffectSuites.h"
#include "sdk/SPBasic.h"

namespace fuzz {
namespace {

size_t live_handles = 0;

// `data` is the first member, so a handle (the address of `data`) is also the address of its
// Block; BlockOf depends on this.
struct Block {
    void* data;  // the handle points here
    A_HandleSize size;
};

PF_Handle NewHandle(A_HandleSize size) {
    // A zero size gives a null data pointer, but still a handle that counts as live and must be
    // disposed.
    auto* block = new Block{size > 0 ? std::calloc(1, size) : nullptr, size};
    ++live_handles;
    return &block->data;
}
Block* BlockOf(PF_Handle handle) {
    return reinterpret_cast<Block*>(handle);
}
void* LockHandle(PF_Handle handle) {
    return *handle;
}
void UnlockHandle(PF_Handle) {}
void DisposeHandle(PF_Handle handle) {
    std::free(*handle);
    delete BlockOf(handle);
    --live_handles;
}
A_HandleSize HandleSize(PF_Handle handle) {
    return BlockOf(handle)->size;
}
// Resizing always fails with out-of-memory, so any code that grows a handle takes its error path
// here.
PF_Err ResizeHandle(A_HandleSize, PF_Handle*) {
    return PF_Err_OUT_OF_MEMORY;
}

PF_HandleSuite2 handle_suite = {NewHandle,     LockHandle, UnlockHandle,
                                DisposeHandle, HandleSize, ResizeHandle};

// Only the handle suite at version 2 is offered; every other request gets kSPSuiteNotFoundError.
SPErr AcquireSuite(const char* name, A_long version, const void** suite) {
    if (std::strcmp(name, kPFHandleSuite) == 0 && version == kPFHandleSuiteVersion2) {
        *suite = &handle_suite;
        return kSPNoError;
    }
    return kSPSuiteNotFoundError;
}
SPErr ReleaseSuite(const char*, A_long) {
    return kSPNoError;
}

// Only acquire and release are filled in; the other five entries are null.
SPBasicSuite basic_suite = {AcquireSuite, ReleaseSuite, nullptr, nullptr,
                            nullptr,      nullptr,      nullptr};

}  // namespace

PF_InData MakeInData() {
    PF_InData in{};
    in.pica_basicP = &basic_suite;
    return in;
}

size_t LiveHandles() {
    return live_handles;
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

PF_Err Call(PF_InData& in_data, PF_ArbParamsExtra& extra) {
    // The dispatcher checks this refcon to recognise a gradient call. An A_Err thrown inside the
    // callbacks becomes the return value instead of escaping the fuzzer.
    extra.u.new_func_params.refconPV = reinterpret_cast<void*>(GradientRefcon);
    Check(IsGradientArbCall(&extra), "a gradient call is taken");
    try {
        return DispatchGradientArbCall(&in_data, nullptr, nullptr, nullptr, &extra);
    } catch (A_Err err) {
        return err;
    }
}

std::vector<uint8_t> Flatten(PF_InData& in_data, PF_ArbitraryH value) {
    A_u_long size = 0;
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_FLAT_SIZE_FUNC;
    extra.u.flat_size_func_params.arbH = value;
    extra.u.flat_size_func_params.flat_data_sizePLu = &size;
    Check(Call(in_data, extra) == PF_Err_NONE, "flat size");
    std::vector<uint8_t> bytes(size);
    // `extra` is cleared between the two calls, so no field from the size call carries into the
    // flatten call.
    extra = PF_ArbParamsExtra{};
    extra.which_function = PF_Arbitrary_FLATTEN_FUNC;
    extra.u.flatten_func_params.arbH = value;
    extra.u.flatten_func_params.buf_sizeLu = size;
    extra.u.flatten_func_params.flat_dataPV = bytes.data();
    Check(Call(in_data, extra) == PF_Err_NONE, "flatten");
    return bytes;
}

std::vector<char> Print(PF_InData& in_data, PF_ArbitraryH value) {
    A_u_long size = 0;
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_PRINT_SIZE_FUNC;
    extra.u.print_size_func_params.arbH = value;
    extra.u.print_size_func_params.print_sizePLu = &size;
    Check(Call(in_data, extra) == PF_Err_NONE, "print size");
    std::vector<char> text(size);
    extra = PF_ArbParamsExtra{};
    extra.which_function = PF_Arbitrary_PRINT_FUNC;
    extra.u.print_func_params.arbH = value;
    extra.u.print_func_params.print_sizeLu = size;
    extra.u.print_func_params.print_bufferPC = text.data();
    Check(Call(in_data, extra) == PF_Err_NONE, "print");
    // The reported size includes the terminating NUL, so a size of 0 or a last byte other than NUL
    // aborts.
    Check(size > 0 && text[size - 1] == '\0', "printed text ends with its NUL");
    return text;
}

PF_Err Unflatten(PF_InData& in_data, const uint8_t* data, size_t size, PF_ArbitraryH* value) {
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_UNFLATTEN_FUNC;
    extra.u.unflatten_func_params.buf_sizeLu = static_cast<A_u_long>(size);
    extra.u.unflatten_func_params.flat_dataPV = data;
    extra.u.unflatten_func_params.arbPH = value;
    const PF_Err err = Call(in_data, extra);
    // A value must be handed out even when unflattening fails, so the caller always has one to
    // dispose.
    Check(*value != nullptr, "the new value is handed out");
    return err;
}

PF_Err Scan(PF_InData& in_data, const char* text, size_t size, PF_ArbitraryH* value) {
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_SCAN_FUNC;
    extra.u.scan_func_params.bufPC = text;
    extra.u.scan_func_params.bytes_to_scanLu = static_cast<A_u_long>(size);
    extra.u.scan_func_params.arbPH = value;
    const PF_Err err = Call(in_data, extra);
    // As with Unflatten, scanning must hand out a value whether or not it succeeds.
    Check(*value != nullptr, "the new value is handed out");
    return err;
}

void Dispose(PF_InData& in_data, PF_ArbitraryH value) {
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_DISPOSE_FUNC;
    extra.u.dispose_func_params.arbH = value;
    Check(Call(in_data, extra) == PF_Err_NONE, "dispose");
}

}  // namespace fuzz
