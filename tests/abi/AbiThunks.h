#pragma once

// A thunk that calls a function exactly as the plant's host may on 32-bit
// x86, and reports what the stack pointer, the callee-saved registers, the
// direction flag and the floating-point control words looked like after the
// call. Shared by abi_thunks.S (the assembler sees the values and offsets
// only) and the test.

// EBX, ESI, EDI and EBP hold these values during the call; the callee must
// give them back.
#define R120_ABI_EBX 0xB1B1B1B1
#define R120_ABI_ESI 0x51515151
#define R120_ABI_EDI 0xD1D1D1D1
#define R120_ABI_EBP 0xEBEBEBEB

// Offsets in AbiSetup.
#define R120_ABI_SETUP_FN 0
#define R120_ABI_SETUP_EAX 4
#define R120_ABI_SETUP_EDX 8
#define R120_ABI_SETUP_ECX 12
#define R120_ABI_SETUP_STACK 16
#define R120_ABI_SETUP_MISALIGNMENT 32
#define R120_ABI_SETUP_X87 36
#define R120_ABI_SETUP_MXCSR 40

// Offsets in AbiCall.
#define R120_ABI_CALL_ESP_BEFORE 0
#define R120_ABI_CALL_ESP_AFTER 4
#define R120_ABI_CALL_EBX 8
#define R120_ABI_CALL_ESI 12
#define R120_ABI_CALL_EDI 16
#define R120_ABI_CALL_EBP 20
#define R120_ABI_CALL_EFLAGS 24
#define R120_ABI_CALL_X87 28
#define R120_ABI_CALL_MXCSR 32

#ifndef __ASSEMBLER__

#include <cstddef>
#include <cstdint>

// How to call: the registers, the four words at ESP when the call
// instruction runs (where a callee that takes its arguments from the stack
// finds its first four words: an 8-byte double takes the first two), the
// stack pointer's remainder modulo 16 at that moment (0, 4, 8 or 12; a
// host that is not a GCC program keeps only 4-byte alignment), and the x87
// control word and MXCSR the callee finds.
struct AbiSetup
{
    const void *fn = nullptr;
    std::uint32_t eax = 0;
    std::uint32_t edx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t stack[4] = {};
    std::uint32_t misalignment = 0;
    std::uint32_t x87ControlWord = 0x037F; // the low 16 bits count
    std::uint32_t mxcsr = 0x1F80;
};

// What the thunk saw; `espBefore` at the call instruction, the rest right
// after the callee returned.
struct AbiCall
{
    std::uint32_t espBefore = 0;
    std::uint32_t espAfter = 0;
    std::uint32_t ebx = 0; // the callee-saved registers
    std::uint32_t esi = 0;
    std::uint32_t edi = 0;
    std::uint32_t ebp = 0;
    std::uint32_t eflags = 0;
    std::uint32_t x87ControlWord = 0; // the low 16 bits
    std::uint32_t mxcsr = 0;
};

static_assert(offsetof(AbiSetup, fn) == R120_ABI_SETUP_FN);
static_assert(offsetof(AbiSetup, eax) == R120_ABI_SETUP_EAX);
static_assert(offsetof(AbiSetup, edx) == R120_ABI_SETUP_EDX);
static_assert(offsetof(AbiSetup, ecx) == R120_ABI_SETUP_ECX);
static_assert(offsetof(AbiSetup, stack) == R120_ABI_SETUP_STACK);
static_assert(offsetof(AbiSetup, misalignment) == R120_ABI_SETUP_MISALIGNMENT);
static_assert(offsetof(AbiSetup, x87ControlWord) == R120_ABI_SETUP_X87);
static_assert(offsetof(AbiSetup, mxcsr) == R120_ABI_SETUP_MXCSR);
static_assert(offsetof(AbiCall, espBefore) == R120_ABI_CALL_ESP_BEFORE);
static_assert(offsetof(AbiCall, espAfter) == R120_ABI_CALL_ESP_AFTER);
static_assert(offsetof(AbiCall, ebx) == R120_ABI_CALL_EBX);
static_assert(offsetof(AbiCall, esi) == R120_ABI_CALL_ESI);
static_assert(offsetof(AbiCall, edi) == R120_ABI_CALL_EDI);
static_assert(offsetof(AbiCall, ebp) == R120_ABI_CALL_EBP);
static_assert(offsetof(AbiCall, eflags) == R120_ABI_CALL_EFLAGS);
static_assert(offsetof(AbiCall, x87ControlWord) == R120_ABI_CALL_X87);
static_assert(offsetof(AbiCall, mxcsr) == R120_ABI_CALL_MXCSR);

extern "C" {

// Calls `setup->fn` as described and fills `out`. The caller's x87 control
// word, MXCSR and direction flag are back when it returns. Exceptions from
// the callee pass through (`out` is then not filled, and the floating-point
// state is what the callee left: see FloatingPointGuard in the test).
void r120_abi_call(const AbiSetup *setup, AbiCall *out);

// A callee that breaks every rule the checks look at: it clobbers EBP,
// sets the direction flag, loads the x87 control word 0x0F7F and MXCSR
// 0x9FC0, and removes 4 bytes of stack it was not given.
void r120_abi_rude_probe();

} // extern "C"

#endif
