// model/KaElementArena.h
//
// Storage for the elements a model file's reader makes by the million. A
// block is cut in order from a 2 MiB chunk of one address range reserved
// for the purpose, whose pages are filled in by one call when the chunk is
// taken: a model of a hundred megabytes then costs a few dozen calls
// instead of tens of thousands of page faults, and a block no allocator
// bookkeeping. A chunk goes back to the system when the last block cut
// from it is released; the room of a block released before that is not
// used again, so the arena suits elements made together and freed
// together, as a read model's are.
//
// Failure: allocate returns null whenever the arena cannot serve (a block
// larger than a chunk, the range used up or never reserved, a process with
// a limit on its address space, an address-sanitizer build, where each
// element keeps its own checked allocation); the caller then allocates
// elsewhere. Any thread may allocate and release.
#pragma once

#include <cstddef>

class KaElementArena {
public:
    // `bytes` of storage aligned for any element, or null.
    static void* allocate(std::size_t bytes);
    // Whether `storage` came from allocate.
    static bool owns(const void* storage);
    // Gives back a block that allocate returned.
    static void release(void* storage);
    // The bytes of the chunks in use now.
    static std::size_t bytesInUse();
};
