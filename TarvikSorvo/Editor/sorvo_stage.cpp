#include "Editor/sorvo_stage.h"

std::size_t SorvoStage::hash() const {
  // Combine as boost::hash_combine does: the kind index first, then the id.
  std::size_t h = static_cast<std::size_t>(kind_);
  if (kind_ == Kind::rule) h ^= id_.hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}
