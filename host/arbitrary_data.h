// The host's side of an arbitrary-data parameter: it never looks inside a value and makes,
// copies, disposes, flattens, restores, interpolates, compares, prints and scans values only
// through PF_Cmd_ARBITRARY_CALLBACK, handing back the parameter's reference value each time.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "sdk/AE_EffectArb.h"

namespace host {

class ArbitraryData {
  public:
    ArbitraryData(Host& host, void* refcon) : host_(host), refcon_(refcon) {}
    // For a parameter as the effect described it at parameter set-up.
    ArbitraryData(Host& host, const PF_ArbitraryDef& param) : ArbitraryData(host, param.refconPV) {}
    ArbitraryData(const ArbitraryData&) = delete;
    ArbitraryData& operator=(const ArbitraryData&) = delete;

    // One selector each. The out-handles start null; whatever the effect puts there is a value
    // the host holds, counted live until it is disposed, even when the call failed.
    PF_Err New(PF_ArbitraryH* value);
    PF_Err Dispose(PF_ArbitraryH value);
    PF_Err Copy(PF_ArbitraryH source, PF_ArbitraryH* copy);
    PF_Err FlatSize(PF_ArbitraryH value, A_u_long* size);
    PF_Err Flatten(PF_ArbitraryH value, A_u_long size, void* buffer);
    PF_Err Unflatten(const void* data, A_u_long size, PF_ArbitraryH* value);
    PF_Err Interpolate(PF_ArbitraryH left, PF_ArbitraryH right, PF_FpLong t, PF_ArbitraryH* value);
    PF_Err Compare(PF_ArbitraryH a, PF_ArbitraryH b, PF_ArbCompareResult* result);
    PF_Err PrintSize(PF_ArbitraryH value, A_u_long* size);
    PF_Err Print(PF_ArbitraryH value, A_u_long size, A_char* buffer);
    PF_Err Scan(const A_char* text, A_u_long size, PF_ArbitraryH* value);

    // As the host saves a project: the flat size, then the flat data into a buffer of it.
    PF_Err FlattenToBytes(PF_ArbitraryH value, std::vector<uint8_t>& bytes);
    // As the host shows a value: the print size, then the text into a buffer of it.
    PF_Err PrintToText(PF_ArbitraryH value, std::string& text);

    // Sends a record as it stands, with any selector and reference value.
    PF_Err Send(PF_ArbParamsExtra& extra);

    // Values the effect handed out through this parameter and that were not disposed yet.
    size_t LiveValues() const { return live_.size(); }

  private:
    PF_ArbParamsExtra Record(PF_FunctionSelector selector) const;
    // Sends a record whose out-handle is `made`: it starts null, and whatever the effect puts
    // there is kept live, even when the call failed.
    PF_Err SendMaking(PF_ArbParamsExtra& extra, PF_ArbitraryH* made);

    Host& host_;
    void* refcon_;
    std::set<PF_ArbitraryH> live_;
};

}  // namespace host
