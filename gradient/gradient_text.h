// The text form of a gradient, as the host shows a value and reads one back:
// "Gradient", then per stop " t <position>", " <mode name> " for modes 0..2, and
// " r <r> g <g> b <b> a <a>"; numbers as printf's %g writes them with precision 6.
#pragma once

#include <string>
#include <string_view>

#include "gradient/gradient.h"

std::string GradientToText(const Gradient& gradient);

// The callbacks for PF_Arbitrary_PRINT_SIZE_FUNC, _PRINT_FUNC and _SCAN_FUNC.
PF_Err GradientPrintSize(PF_InData* in_data, PF_ArbitraryH arbH, A_u_long* print_sizePLu);
// Copies the text and its NUL only into a buffer of exactly that size; 514 otherwise.
PF_Err PrintGradient(PF_InData* in_data, PF_ArbitraryH arbH, A_u_long print_sizeLu,
                     A_char* print_bufferPC);
// Replaces the value in arbH with the stops of the text in bufPC[0..bytes_to_scanLu), which
// ends early at a NUL. 514 when the text does not scan; the stops read before stay.
PF_Err ScanGradient(PF_InData* in_data, const A_char* bufPC, A_u_long bytes_to_scanLu,
                    PF_ArbitraryH arbH);
