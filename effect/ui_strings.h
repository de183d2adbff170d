// The effect's fixed table of interface strings, read by slot number.
#pragma once

#include "sdk/AE_Types.h"

enum { UiStringMaxLength = 256 };

struct UiStringSlot {
    A_long number;
    A_char text[UiStringMaxLength];
};

// The text of slot `number`; only the slots of the table are valid arguments.
const A_char* UiString(A_long number);

// For tests and tools: whether `number` names a slot of the table.
bool IsUiStringSlot(A_long number);
