// What the process's heap gives back to the system. Blocks of a megabyte and more (a large
// program's text and lists) are mapped and unmapped on their own, so that memory freed after a large
// job does not stay with the process as the C library's heap would keep it, and free pages of the
// heap can be handed back. Any thread; does nothing where the C library cannot.
#pragma once

// Once at start-up, before large blocks are allocated; calling it again changes nothing.
void KeepLargeBlocksApart();
// After a large job's memory was freed.
void ReleaseFreeMemory();
