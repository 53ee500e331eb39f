/*
 * Keeps queued bytes in a linked list of chunks: appending fills the tail and adds chunks, reading
 * copies from the head, and consuming moves emptied chunks to the pool, from which appending takes
 * them again. Head and tail are either both null or both set, and the total equals the unread
 * bytes of all linked chunks. Construct the queue before other calls and destruct it last. There
 * is no locking, so callers must not work on one queue at the same time.
 */
#include "files/queues/chunk_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/memory.h"
#include "core/base/check.h"

namespace {

uint32_t g_buffersMade = 0;

void FreeChunk(ChunkNode* chunk) {
  RtFree(chunk->data);
  RtFree(chunk);
}

// A pooled chunk with its counts and links reset, or a new one; null when
// memory is short.
ChunkNode* TakeChunk(ChunkQueue* q) {
  if (q->pool.count > 0) {
    if (q->pool.count > q->pool.capacity) RT_CHECK_FAILED("chunk pool count past its capacity");
    ChunkNode* chunk = reinterpret_cast<ChunkNode*>(uintptr_t(DynArrayPop(&q->pool)));
    if (chunk) {
      // PoolChunk cleared these links, so a set one means that the chunk is still part of a list.
      if (chunk->next || chunk->previous) RT_CHECK_FAILED("recycled chunk still linked");
      chunk->read = chunk->filled = 0;
      chunk->next = chunk->previous = nullptr;
      return chunk;
    }
  }
  ChunkNode* chunk = RtAllocArray<ChunkNode>(1);
  if (!chunk) return nullptr;
  chunk->data = static_cast<uint8_t*>(RtAlloc(size_t(q->chunkSize)));
  if (!chunk->data) {
    RtFree(chunk);
    return nullptr;
  }
  // Counts only chunks whose node and buffer were both allocated; reuse from the pool leaves it
  // alone.
  ++g_buffersMade;
  chunk->capacity = q->chunkSize;
  return chunk;
}

void PoolChunk(ChunkQueue* q, ChunkNode* chunk) {
  chunk->next = chunk->previous = nullptr;
  const uint32_t word = uint32_t(uintptr_t(chunk));
  // The count is compared before and after because it is what shows whether the append worked.
  const uint32_t before = q->pool.count;
  DynArrayAppend(&q->pool, &word);
  // A pool that cannot grow must not lose the chunk's memory.
  if (q->pool.count == before) FreeChunk(chunk);
}

}  // namespace

void ChunkQueueConstruct(ChunkQueue* queue, int32_t chunkSize) noexcept {
  queue->head = queue->tail = nullptr;
  // A size of at least 1 is needed for the loop in ChunkQueueAppend to end: a chunk without room
  // would take no bytes, and one chunk after another would be added.
  queue->chunkSize = chunkSize < 1 ? 1 : chunkSize;
  queue->total = 0;
  queue->pool = DynArray{0, nullptr, 0, 0};
}

void ChunkQueueDestruct(ChunkQueue* queue) noexcept {
  if (!queue) return;
  // Clearing first gathers the queued chunks in the pool, so the loop below frees them together
  // with the recycled ones.
  ChunkQueueClear(queue);
  while (queue->pool.count > 0)
    FreeChunk(reinterpret_cast<ChunkNode*>(uintptr_t(DynArrayPop(&queue->pool))));
  RtFree(queue->pool.items);
  queue->pool = DynArray{0, nullptr, 0, 0};
}

uint32_t ChunkBuffersMade() noexcept { return g_buffersMade; }

RT_ENTRY void ChunkQueueAppend(ChunkQueue* queue, const void* bytes, int32_t count) noexcept {
  if (!queue || count < 0 || (count > 0 && !bytes)) return;
  if (!queue->tail) {
    if (queue->head) RT_CHECK_FAILED("chunk queue head without a tail");
    ChunkNode* first = TakeChunk(queue);
    if (!first) {
      RT_CHECK_FAILED("no memory for a chunk");
      return;
    }
    queue->head = queue->tail = first;
  }
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  int32_t left = count;
  for (;;) {
    ChunkNode* tail = queue->tail;
    // With 4-byte chunks, 10 bytes put into an empty queue fill chunks of 4, 4 and 2. A new chunk
    // is taken only while bytes are left, so a tail that is exactly full gets no empty follower.
    const int32_t n = std::min(left, tail->capacity - tail->filled);
    if (n > 0) {
      std::memcpy(tail->data + tail->filled, from, size_t(n));
      tail->filled += n;
      from += n;
      left -= n;
      queue->total += n;
    }
    if (left == 0) return;
    ChunkNode* chunk = TakeChunk(queue);
    if (!chunk) {
      RT_CHECK_FAILED("no memory for a chunk");
      return;
    }
    tail->next = chunk;
    chunk->previous = tail;
    queue->tail = chunk;
  }
}

RT_ENTRY int32_t ChunkQueueRead(ChunkQueue* queue, void* destination, int32_t count,
                                RtBool consume) noexcept {
  if (!queue || count <= 0 || !destination) return 0;
  uint8_t* to = static_cast<uint8_t*>(destination);
  int32_t copied = 0;
  for (ChunkNode* chunk = queue->head; chunk && copied < count; chunk = chunk->next) {
    const int32_t n = std::min(count - copied, chunk->filled - chunk->read);
    std::memcpy(to + copied, chunk->data + chunk->read, size_t(n));
    copied += n;
  }
  // Consuming waits until the copy is done, since it may recycle or free the chunks just read.
  if (consume) ChunkQueueConsume(queue, copied);
  return copied;
}

RT_ENTRY void ChunkQueueConsume(ChunkQueue* queue, int32_t count) noexcept {
  if (!queue || count <= 0) return;
  int32_t left = count;
  while (left > 0 && queue->head) {
    ChunkNode* chunk = queue->head;
    const int32_t available = chunk->filled - chunk->read;
    // A chunk read exactly to its end is dropped too, even a tail with room left. Consuming 5
    // bytes from chunks of 4, 4 and 2 drops the first, sets read to 1 in the second and leaves a
    // total of 5.
    if (left < available) {
      chunk->read += left;
      queue->total -= left;
      return;
    }
    left -= available;
    queue->total -= available;
    queue->head = chunk->next;
    if (queue->head) queue->head->previous = nullptr;
    // Emptying the last chunk must clear the tail as well, or the next append would write into a
    // pooled chunk.
    if (queue->tail == chunk) queue->tail = nullptr;
    PoolChunk(queue, chunk);
  }
}

RT_ENTRY void ChunkQueueClear(ChunkQueue* queue) noexcept {
  if (!queue) return;
  ChunkNode* chunk = queue->head;
  while (chunk) {
    // The link is saved first because PoolChunk clears it and may free the chunk.
    ChunkNode* next = chunk->next;
    PoolChunk(queue, chunk);
    chunk = next;
  }
  queue->head = queue->tail = nullptr;
  queue->total = 0;
}

// The pointer leads into the chunk's own buffer and the bytes stay queued; they leave through
// ChunkQueueConsume, after which the chunk may be reused. A null chunk gives null and leaves the
// count unwritten.
RT_ENTRY uint8_t* ChunkReadPointer(ChunkNode* chunk, int32_t* available) noexcept {
  if (!chunk) return nullptr;
  if (!available)
    RT_CHECK_FAILED("chunk read pointer without an out count");
  else
    *available = chunk->filled - chunk->read;
  return chunk->data + chunk->read;
}
