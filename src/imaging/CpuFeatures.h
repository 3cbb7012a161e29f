#pragma once

// What the processor offers beyond SSE2, looked up once. Internal to the
// imaging library.

namespace vexelto::imaging::detail {

bool HaveSsse3();
bool HaveSse41();

// ISA-L's AVX code can return with the upper halves of the vector registers
// in use, and SSE code after that runs at a fraction of its speed on many
// processors (measured here: restoring and compositing took twice as long).
// Called after each call into such code.
void ClearUpperVectorState();

} // namespace vexelto::imaging::detail
