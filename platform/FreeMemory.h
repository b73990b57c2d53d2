#pragma once

namespace vz {

// Hands the heap's free pages back to the system. Freeing a million small records leaves
// their pages with the allocator, held between what is still in use, until this is called.
void GiveBackFreeMemory();

}  // namespace vz
