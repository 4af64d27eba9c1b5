// features: the spacing-feature block's storage.
#include "domain/features.h"

#include <new>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Allocates, resizes and releases the spacing-feature block with the storage it owns. features_new
// and features_free move the vem_xmem byte count by the same size in opposite directions, so a
// block has to pass through both. The profile array is released by free_profiles on either path,
// with nprofiles as its length.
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

static void free_profiles(features& block) {
  for (int32_t k = 0; k < block.nprofiles; ++k) {
    features_profile& p = block.profiles[k];
    pointd_free(p.points);
    vectord_free(p.spacings);
    vectord_free(p.positions);
  }
  if (block.profiles != nullptr) vem_block_drop(block.profiles, block.nprofiles);
  block.nprofiles = 0;
}

void features_make_profiles(features& block, int32_t n) {
  VEM_TRACE("features_make_profiles_0");
  // nprofiles still holds the old length here, which free_profiles needs for the lists inside the
  // profiles and for dropping the array.
  free_profiles(block);
  vem_block_take(block.profiles, n);
  block.nprofiles = n;
}

void features_free(features*& block) {
  VEM_TRACE("features_free_0");
  if (block == nullptr) return;
  free_profiles(*block);
  vectord_free(block->joints);
  vectorl_free(block->grid.first);
  vectorl_free(block->grid.items);
  vectorl_free(block->grid.stamp);
  vectorl_free(block->grid.others);
  vectord_free(block->grid.feet);
  vectorl_free(block->grid.far);
  vectorl_free(block->bands.first);
  vectorl_free(block->bands.items);
  vem_free(block);
  vem_xmem -= static_cast<int64_t>(sizeof(features));
}
