/*
 * Keeps the registered editor class in one atomic pointer that any thread may read; null means
 * none.
 */
#include "klEditorClass.h"

#include <atomic>

namespace {
std::atomic<const TEditorClass*> GEditorClass{nullptr};
}

void SetEditorClass(const TEditorClass* Class) { GEditorClass.store(Class); }

const TEditorClass* EditorClass() { return GEditorClass.load(); }
