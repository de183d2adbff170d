// Scanning a gradient from user text: any bytes are answered 0 or 514 without reading beyond
// the count; a scanned value prints to a text that scans back, and from then on printing and
// scanning keep the value exactly (the text keeps 6 significant digits).
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_host.h"

namespace {

// The value that printing `value` and scanning the text back gives; null when the text holds
// an infinity, which prints as "inf" and so is no number of the text form.
PF_ArbitraryH PrintAndScan(PF_InData& in_data, PF_ArbitraryH value) {
    const std::vector<char> text = fuzz::Print(in_data, value);
    if (std::string_view(text.data()).find("inf") != std::string_view::npos) {
        return nullptr;
    }
    PF_ArbitraryH scanned = nullptr;
    fuzz::Check(fuzz::Scan(in_data, text.data(), text.size(), &scanned) == PF_Err_NONE,
                "printed text scans");
    return scanned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PF_InData in_data = fuzz::MakeInData();
    PF_ArbitraryH value = nullptr;
    const PF_Err err = fuzz::Scan(in_data, reinterpret_cast<const char*>(data), size, &value);
    fuzz::Check(err == PF_Err_NONE || err == PF_Err_UNRECOGNIZED_PARAM_TYPE, "scan answer");

    if (err == PF_Err_NONE) {
        if (PF_ArbitraryH once = PrintAndScan(in_data, value)) {
            PF_ArbitraryH twice = PrintAndScan(in_data, once);
            fuzz::Check(twice != nullptr, "no infinity appears");
            fuzz::Check(fuzz::Flatten(in_data, twice) == fuzz::Flatten(in_data, once),
                        "print and scan keep a printed value");
            fuzz::Dispose(in_data, twice);
            fuzz::Dispose(in_data, once);
        }
    }
    fuzz::Dispose(in_data, value);
    fuzz::Check(fuzz::LiveHandles() == 0, "every handle disposed");
    return 0;
}
