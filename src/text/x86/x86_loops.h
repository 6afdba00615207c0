// The loops of the x86-64 instruction sets, one file each (built with that set's
// compiler flags), and what the processor offers. Declarations only: the files built for
// wider sets must share no inline code with the rest of the program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/loops.h"

namespace veldor::x86 {

// SSE2, which every x86-64 processor has (sse2_loops.cc).
std::size_t find_pair_sse2(const unsigned char* text, std::size_t from, std::size_t stop,
                           unsigned char first, unsigned char last, std::size_t span);
// Text and the sought bytes are unsigned char, so a byte such as 0x83 compares as 131, not as a
// negative number.
std::size_t find_stripped_sse2(const unsigned char* text, std::size_t from, std::size_t limit,
                               unsigned char first, unsigned char second, bool two);
std::size_t find_probe_sse2(const unsigned char* text, std::size_t from, std::size_t limit,
                            const ProbeTerms& terms);
std::size_t find_probe_padded_sse2(const unsigned char* text, std::size_t from,
                                std::size_t limit, const ProbeTerms& terms);
std::size_t find_probe_starts_sse2(const unsigned char* text, std::size_t from,
                                   std::size_t limit, const ProbeTerms& terms);
// No size for dest is passed, so the caller must provide enough room before the call.
std::size_t copy_short_line_sse2(char* dest, const char* text, std::size_t held, unsigned n);
// Takes the same text, held and n as the copying loop but no destination: the result is only a
// position.
std::size_t line_start_sse2(const char* text, std::size_t held, unsigned n);
// Stripping can leave d behind s, so one returned pointer could not describe both; end bounds the
// input only, and room at d is up to the caller.
StripPositions strip_blocks_sse2(const unsigned char* s, unsigned char* d,
                                 const unsigned char* end);

// AVX2 (avx2_loops.cc).
std::size_t find_pair_avx2(const unsigned char* text, std::size_t from, std::size_t stop,
                           unsigned char first, unsigned char last, std::size_t span);
// Has the same parameters as its SSE2 counterpart, so one function pointer type fits both. Call it
// only after the processor is known to offer AVX2, since an unsupported instruction stops the
// program.
std::size_t find_stripped_avx2(const unsigned char* text, std::size_t from, std::size_t limit,
                               unsigned char first, unsigned char second, bool two);
std::size_t find_probe_avx2(const unsigned char* text, std::size_t from, std::size_t limit,
                            const ProbeTerms& terms);
// No SSE2 loop of this kind is declared here, so a processor without AVX2 needs another route.
std::size_t find_classes_avx2(const unsigned char* text, std::size_t from, std::size_t limit,
                              const ProbeClasses& classes);
// Takes both the terms and the classes in one call; this too has no SSE2 counterpart here.
std::size_t find_probe_then_avx2(const unsigned char* text, std::size_t from, std::size_t limit,
                                 const ProbeTerms& terms, const ProbeClasses& classes);
std::size_t find_probe_padded_avx2(const unsigned char* text, std::size_t from,
                                std::size_t limit, const ProbeTerms& terms);
std::size_t find_probe_starts_avx2(const unsigned char* text, std::size_t from,
                                   std::size_t limit, const ProbeTerms& terms);
std::size_t copy_short_line_avx2(char* dest, const char* text, std::size_t held, unsigned n);
std::size_t line_start_avx2(const char* text, std::size_t held, unsigned n);
// The 4 in out[4] is not enforced, as the parameter is a plain pointer: the caller must supply
// room for four values. No length comes with p either, so the caller must know that enough bytes
// are readable there.
unsigned parse_slots_avx2(const char* p, int32_t out[4]);

}  // namespace veldor::x86
