#pragma once

namespace vexelto {

// Conversions allocate one large buffer per image on several threads; the C
// library's default of one memory arena per thread keeps each thread's freed
// buffers cached, which raises the peak memory of a run without making it
// faster. Call once at start-up, before threads are started.
void LimitAllocatorArenas();

} // namespace vexelto
