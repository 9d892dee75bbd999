#pragma once

// Thunks that call a function exactly as the host does on 32-bit x86 and
// report what the stack pointer and the callee-saved registers looked like
// around the call. Shared by abi_thunks.S (the assembler sees the values
// only) and the test.

// EBX, ESI and EDI hold these values during the call; the callee must give
// them back. EBP is the thunk's frame pointer, which it needs intact.
#define R120_ABI_EBX 0xB1B1B1B1
#define R120_ABI_ESI 0x51515151
#define R120_ABI_EDI 0xD1D1D1D1

#ifndef __ASSEMBLER__

#include <cstdint>

// What one thunk saw; the field offsets are used by abi_thunks.S.
struct AbiCall
{
    std::uint32_t espBefore = 0; // before any argument was pushed
    std::uint32_t espAfter = 0; // right after the callee returned
    std::uint32_t ebx = 0; // the callee-saved registers after the return
    std::uint32_t esi = 0;
    std::uint32_t edi = 0;
};

extern "C" {

// Register convention: `eax`, `edx`, `ecx` go in those registers and
// nothing is pushed. The three words of `stack` sit where a callee that
// takes its arguments from the stack would find its first, second and third
// argument, so that such a callee reads them instead of the registers.
// The stack is 16-byte aligned at the call, as on Linux. Exceptions from the
// callee pass through; `out` is then not filled.
void r120_abi_call_register(const void *fn, std::uint32_t eax, std::uint32_t edx, std::uint32_t ecx,
                            const std::uint32_t *stack, AbiCall *out);

// Stdcall with one 8-byte double pushed on the stack, which the callee must
// remove; EAX, EDX and ECX hold garbage.
void r120_abi_call_stdcall_double(const void *fn, double value, AbiCall *out);

} // extern "C"

#endif
