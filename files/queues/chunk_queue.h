// A first-in, first-out byte queue in fixed-size chunks on a doubly linked
// list. Chunks read empty go to a pool and are reused, so a queue in steady
// use stops allocating.
#pragma once

#include "core/base/api.h"
#include "core/containers/dyn_array.h"

struct ChunkNode {
  uint8_t* data;      // chunk-size bytes
  int32_t capacity;   // the chunk size
  int32_t read;       // bytes taken out
  int32_t filled;     // bytes written; 0 <= read <= filled <= capacity
  ChunkNode* next;    // newer
  ChunkNode* previous;
};
static_assert(sizeof(void*) != 4 || sizeof(ChunkNode) == 24);

struct ChunkQueue {
  ChunkNode* head;    // oldest: reads happen here
  ChunkNode* tail;    // newest: appends happen here
  int32_t chunkSize;
  int32_t total;      // bytes queued
  DynArray pool;      // recycled ChunkNode pointers, used as a stack
};
static_assert(sizeof(void*) != 4 || sizeof(ChunkQueue) == 32);

// An empty queue of `chunkSize`-byte chunks (values below 1 take 1).
void ChunkQueueConstruct(ChunkQueue* queue, int32_t chunkSize) noexcept;
// Frees every chunk, queued and pooled, and the pool.
void ChunkQueueDestruct(ChunkQueue* queue) noexcept;
// Chunk buffers made so far in this process (tests see the pool at work).
uint32_t ChunkBuffersMade() noexcept;

// Queues `count` bytes (copied). A count below 0 does nothing; 0 still
// makes the first chunk of an empty queue. When no chunk can be made, the
// bytes that found no room are dropped (failed check) and not counted.
RT_ENTRY void ChunkQueueAppend(ChunkQueue* queue, const void* bytes, int32_t count) noexcept;
// Copies up to `count` bytes from the front into `destination`; with
// `consume` set they also leave the queue. Returns the count copied (0 for
// counts of 0 or below).
RT_ENTRY int32_t ChunkQueueRead(ChunkQueue* queue, void* destination, int32_t count,
                                RtBool consume) noexcept;
// Drops up to `count` bytes from the front (counts of 0 or below do nothing).
RT_ENTRY void ChunkQueueConsume(ChunkQueue* queue, int32_t count) noexcept;
// Moves every chunk to the pool; the queue is empty afterwards.
RT_ENTRY void ChunkQueueClear(ChunkQueue* queue) noexcept;
// The chunk's first unread byte; *available = filled - read. A null out
// argument is a failed check and is not written.
RT_ENTRY uint8_t* ChunkReadPointer(ChunkNode* chunk, int32_t* available) noexcept;
