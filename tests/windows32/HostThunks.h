/* The thunk that calls the library as the plant's 32-bit host does (its
 * register and stdcall conventions, a stack kept only 4-byte aligned, its x87
 * control word), inside the host's own structured-exception frame. Shared by
 * host_thunks.S (values and offsets only) and host32.c. */
#ifndef R120_HOST_THUNKS_H
#define R120_HOST_THUNKS_H

/* EBX, ESI, EDI and EBP hold these values during the call; the callee must
 * give them back. */
#define HOST_EBX 0xB1B1B1B1
#define HOST_ESI 0x51515151
#define HOST_EDI 0xD1D1D1D1
#define HOST_EBP 0xEBEBEBEB

/* Offsets in HostSetup. */
#define SETUP_FN 0
#define SETUP_EAX 4
#define SETUP_EDX 8
#define SETUP_ECX 12
#define SETUP_STACK 16
#define SETUP_MISALIGNMENT 32
#define SETUP_X87 36
#define SETUP_MXCSR 40

/* Offsets in HostCall. */
#define CALL_ESP_BEFORE 0
#define CALL_ESP_AFTER 4
#define CALL_EBX 8
#define CALL_ESI 12
#define CALL_EDI 16
#define CALL_EBP 20
#define CALL_EFLAGS 24
#define CALL_X87 28
#define CALL_MXCSR 32
#define CALL_RAISED 36

#ifndef __ASSEMBLER__

#include <stdint.h>

/* How to call: the registers, the four words at ESP when the call
 * instruction runs (an 8-byte double takes the first two), ESP modulo 16 at
 * that moment (0, 4, 8 or 12), and the control words the callee finds. */
typedef struct
{
    const void *fn;
    uint32_t eax, edx, ecx;
    uint32_t stack[4];
    uint32_t misalignment;
    uint32_t x87;
    uint32_t mxcsr;
} HostSetup;

/* What the thunk saw: `espBefore` at the call instruction, the rest right
 * after the callee returned; `raised` when the host's frame caught the
 * library's exception instead (then only espBefore counts). */
typedef struct
{
    uint32_t espBefore, espAfter;
    uint32_t ebx, esi, edi, ebp;
    uint32_t eflags;
    uint32_t x87;
    uint32_t mxcsr;
    uint32_t raised;
} HostCall;

_Static_assert(__builtin_offsetof(HostSetup, fn) == SETUP_FN, "");
_Static_assert(__builtin_offsetof(HostSetup, eax) == SETUP_EAX, "");
_Static_assert(__builtin_offsetof(HostSetup, edx) == SETUP_EDX, "");
_Static_assert(__builtin_offsetof(HostSetup, ecx) == SETUP_ECX, "");
_Static_assert(__builtin_offsetof(HostSetup, stack) == SETUP_STACK, "");
_Static_assert(__builtin_offsetof(HostSetup, misalignment) == SETUP_MISALIGNMENT, "");
_Static_assert(__builtin_offsetof(HostSetup, x87) == SETUP_X87, "");
_Static_assert(__builtin_offsetof(HostSetup, mxcsr) == SETUP_MXCSR, "");
_Static_assert(__builtin_offsetof(HostCall, espBefore) == CALL_ESP_BEFORE, "");
_Static_assert(__builtin_offsetof(HostCall, espAfter) == CALL_ESP_AFTER, "");
_Static_assert(__builtin_offsetof(HostCall, ebx) == CALL_EBX, "");
_Static_assert(__builtin_offsetof(HostCall, esi) == CALL_ESI, "");
_Static_assert(__builtin_offsetof(HostCall, edi) == CALL_EDI, "");
_Static_assert(__builtin_offsetof(HostCall, ebp) == CALL_EBP, "");
_Static_assert(__builtin_offsetof(HostCall, eflags) == CALL_EFLAGS, "");
_Static_assert(__builtin_offsetof(HostCall, x87) == CALL_X87, "");
_Static_assert(__builtin_offsetof(HostCall, mxcsr) == CALL_MXCSR, "");
_Static_assert(__builtin_offsetof(HostCall, raised) == CALL_RAISED, "");

/* Calls setup->fn as described, inside a structured-exception frame of the
 * host's own (a registration record on the stack, linked at FS:[0], as a
 * try/except block of the host's compiler makes), and fills `out`. The
 * frame's handler is host_frame_handler (host32.c); when it takes an
 * exception it unwinds and calls host_resume(), which comes back out of
 * host_call with out->raised set. The caller's control words and direction
 * flag are back when host_call returns. */
void host_call(const HostSetup *setup, HostCall *out);
__attribute__((noreturn)) void host_resume(void);

#endif
#endif
