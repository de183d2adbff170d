// Arbitrary-data parameters: the callbacks the host makes to manage their values.
#pragma once

#include "sdk/AE_Effect.h"

// Values run from 0 in declaration order and are stored in which_function, so an entry inserted or
// moved in the middle renumbers every selector after it; PF_Arbitrary_COPY_FUNC, for example, is
// 2.
enum {
    PF_Arbitrary_NEW_FUNC = 0,
    PF_Arbitrary_DISPOSE_FUNC,
    PF_Arbitrary_COPY_FUNC,
    PF_Arbitrary_FLAT_SIZE_FUNC,
    PF_Arbitrary_FLATTEN_FUNC,
    PF_Arbitrary_UNFLATTEN_FUNC,
    PF_Arbitrary_INTERP_FUNC,
    PF_Arbitrary_COMPARE_FUNC,
    PF_Arbitrary_PRINT_SIZE_FUNC,
    PF_Arbitrary_PRINT_FUNC,
    PF_Arbitrary_SCAN_FUNC,
};
typedef A_long PF_FunctionSelector;

// One of these values is written through compare_func_params.compareP.
enum {
    PF_ArbCompare_EQUAL = 0,
    PF_ArbCompare_LESS,
    PF_ArbCompare_MORE,
    PF_ArbCompare_NOT_EQUAL,
};
typedef A_long PF_ArbCompareResult;

// Bit flags that are combined with OR into print_flags; PF_ArbPrint_NONE (0) sets no bit.
enum { PF_ArbPrint_NONE = 0, PF_ArbPrint_ABBREVIATED = 1 << 0 };

// Every arm starts with the parameter's reference value, so it can be read from any arm.
struct PF_ArbParamsExtra {
    // Names the arm of u that holds this call's arguments: PF_Arbitrary_FLATTEN_FUNC selects
    // flatten_func_params, and so on. The other arms overlap it in memory and hold nothing
    // meaningful.
    PF_FunctionSelector which_function;
    A_short id;
    A_short padding;
    union {
        struct {
            void* refconPV;
            // An out parameter: the new handle is stored through this pointer.
            PF_ArbitraryH* arbPH;
        } new_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH arbH;
        } dispose_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH src_arbH;
            // The copy is stored through this pointer, and src_arbH is only read.
            PF_ArbitraryH* dst_arbPH;
        } copy_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH arbH;
            // The byte count of the flattened value is written here.
            A_u_long* flat_data_sizePLu;
        } flat_size_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH arbH;
            // The capacity of flat_dataPV; writes past this many bytes overrun the buffer.
            A_u_long buf_sizeLu;
            void* flat_dataPV;
        } flatten_func_params;
        struct {
            void* refconPV;
            A_u_long buf_sizeLu;
            const void* flat_dataPV;
            PF_ArbitraryH* arbPH;
        } unflatten_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH left_arbH;
            PF_ArbitraryH right_arbH;
            PF_FpLong tF;
            PF_ArbitraryH* interpPH;
        } interp_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH a_arbH;
            PF_ArbitraryH b_arbH;
            // Receives one of the PF_ArbCompare values.
            PF_ArbCompareResult* compareP;
        } compare_func_params;
        struct {
            void* refconPV;
            // Holds PF_ArbPrint bits; this call should get the same flags as the print call that
            // follows it, so that the size it reports fits that text.
            A_long print_flags;
            PF_ArbitraryH arbH;
            A_u_long* print_sizePLu;
        } print_size_func_params;
        struct {
            void* refconPV;
            A_long print_flags;
            PF_ArbitraryH arbH;
            // The capacity of print_bufferPC in bytes.
            A_u_long print_sizeLu;
            A_char* print_bufferPC;
        } print_func_params;
        struct {
            void* refconPV;
            const A_char* bufPC;
            // The length of bufPC in bytes.
            A_u_long bytes_to_scanLu;
            PF_ArbitraryH* arbPH;
        } scan_func_params;
    } u;
};
