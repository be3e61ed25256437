#pragma once

#include <cstddef>

namespace kor57 {

// Asks for a large block of memory to be backed by large pages where the system offers them
// (Linux: transparent huge pages when they are granted on request). Filling a block of
// hundreds of megabytes then takes a few hundred page faults rather than a hundred thousand,
// which can be most of the time of reading a long file into it. Only whole large pages inside
// the block are marked; elsewhere, and on other systems, nothing changes.
void PreferLargePages(const void* begin, std::size_t bytes);

// Gives the memory of the whole pages inside a block back to the system while the block stays
// allocated: what they held is lost (they read as zeros if touched again). For a large block
// whose contents have been copied elsewhere, so that the copy and the original are never held
// whole at once. On other systems nothing changes.
void ReleasePages(void* begin, std::size_t bytes);

} // namespace kor57
