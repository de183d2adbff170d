// Allocations refused to the reading process. Its address-space guard lies far above what any
// read of a small file needs, so an allocation refused there is a fault of the read, even where a
// reader catches the failure and reports a refusal of the file.
#pragma once

#include <cstddef>

namespace damaged {

// The largest allocation through operator new that was refused in this process; 0 when none was.
size_t LargestFailedAllocation();

}  // namespace damaged
