#include "files/install/files_install.h"

#include "files/blocks/byte_block.h"
#include "values/data/blowfish_cipher.h"

namespace {

bool BlockBytes(RuntimeObject* object, MemoryBlockBytes* out) {
  ByteBlock* block = ByteBlockOf(object);
  if (!block) return false;
  // A wrapped address has no known size: the cipher leaves it alone.
  out->data = block->bounded ? block->data : nullptr;
  out->size = block->bounded ? uint32_t(block->size) : 0;
  out->littleEndian = block->littleEndian != 0;
  return true;
}

}  // namespace

void FilesInstall() noexcept { BlowfishMemoryBlockAccessSet(&BlockBytes); }
