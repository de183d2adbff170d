// The module's one rule for failures: a thrown integer (the host's error enumeration
// included) is the answer, anything else is out of memory.
#pragma once

#include <exception>

#include "sdk/AE_Types.h"

// The host error code of `thrown`.
inline PF_Err HostErrorOf(const std::exception_ptr& thrown) noexcept {
    try {
        std::rethrow_exception(thrown);
    } catch (PF_Err err) {
        return err;
    } catch (PF_ErrEnum err) {
        return err;
    } catch (...) {
        return PF_Err_OUT_OF_MEMORY;
    }
}

// Runs `body` (which answers a PF_Err) and answers what it returns or throws.
template <class Body>
PF_Err AnswerOf(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return HostErrorOf(std::current_exception());
    }
}
