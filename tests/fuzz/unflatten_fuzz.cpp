// Restoring a gradient from project bytes: any bytes are answered 0 or 512 without reading
// beyond them, and whatever was restored saves and restores to the same bytes again.
#include <cstdint>
#include <cstring>

#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PF_InData in_data = fuzz::MakeInData();
    PF_ArbitraryH value = nullptr;
    const PF_Err err = fuzz::Unflatten(in_data, data, size, &value);
    fuzz::Check(err == PF_Err_NONE || err == PF_Err_INTERNAL_STRUCT_DAMAGED, "unflatten answer");

    const std::vector<uint8_t> saved = fuzz::Flatten(in_data, value);
    PF_ArbitraryH restored = nullptr;
    fuzz::Check(fuzz::Unflatten(in_data, saved.data(), saved.size(), &restored) == PF_Err_NONE,
                "saved bytes restore");
    fuzz::Check(fuzz::Flatten(in_data, restored) == saved, "save, restore, save is stable");
    fuzz::Print(in_data, restored);

    fuzz::Dispose(in_data, value);
    fuzz::Dispose(in_data, restored);
    fuzz::Check(fuzz::LiveHandles() == 0, "every handle disposed");
    return 0;
}
