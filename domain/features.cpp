// features: the spacing-feature block's storage.
#include "domain/features.h"

#include <new>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

int features_register() {
  VEM_TRACE("features");
  return 0;
}

features* features_new() {
  VEM_TRACE("features_new_0");
  features* block = nullptr;
  vem_alloc(block, 1);
  ::new (static_cast<void*>(block)) features{};
  vem_xmem += static_cast<int64_t>(sizeof(features));
  return block;
}

void features_free(features*& block) {
  VEM_TRACE("features_free_0");
  if (block == nullptr) return;
  array2d_free(block->table);
  pointd_free(block->points);
  vectord_free(block->values[0]);
  vectord_free(block->values[1]);
  vem_free(block);
  vem_xmem -= static_cast<int64_t>(sizeof(features));
}
