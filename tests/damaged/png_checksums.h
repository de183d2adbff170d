// PNG guards every chunk with a CRC, and libpng refuses a chunk whose CRC fails before it looks
// inside: a changed byte would stop there.
#pragma once

#include <string>

namespace damaged {

// Makes the CRCs of the chunks that still lie within `bytes` right again, so that a change
// reaches the decoder.
void RepairPngChecksums(std::string& bytes);

}  // namespace damaged
