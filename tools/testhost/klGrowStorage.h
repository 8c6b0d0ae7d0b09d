// Growth of the test host's event storage. It allocates, so never on a real-time path; one
// thread at a time.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>

// Makes room for at least MinCapacity items, keeping the first Count. Doubling keeps a list that
// outgrows its reserve from copying on every add.
template <class T>
void GrowStorage(std::unique_ptr<T[]>& Items, size_t Count, size_t& Capacity, size_t MinCapacity) {
  if (MinCapacity <= Capacity && Items) return;
  const size_t NewCapacity = std::max({MinCapacity, Capacity * 2, size_t{1}});
  auto Grown = std::make_unique<T[]>(NewCapacity);
  std::copy(Items.get(), Items.get() + Count, Grown.get());
  Items = std::move(Grown);
  Capacity = NewCapacity;
}
