#pragma once

// The one place where every element the plan reader knows is registered. The reader calls it
// before it reads anything, so an element reads the same whether a room file, a library entry
// or a clipboard paste is the first thing read.

namespace qv {

// Registers the readers of every plan element once; later calls do nothing.
void RegisterPlanElements();

} // namespace qv
