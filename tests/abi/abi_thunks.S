// The thunks declared in AbiThunks.h. Both keep a frame pointer and say so
// in their CFI, so that an exception raised by the callee unwinds through
// them into the C++ caller, which gets its EBX, ESI, EDI and EBP back from
// the slots saved here.

#include "AbiThunks.h"

        .text

// void r120_abi_call_register(const void *fn, uint32_t eax, uint32_t edx,
//                             uint32_t ecx, const uint32_t *stack, AbiCall *out)
// Arguments from EBP: 8 fn, 12 eax, 16 edx, 20 ecx, 24 stack, 28 out.
        .globl  r120_abi_call_register
        .hidden r120_abi_call_register
        .type   r120_abi_call_register, @function
        .p2align 4
r120_abi_call_register:
        .cfi_startproc
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        pushl   %ebx
        .cfi_offset %ebx, -12
        pushl   %esi
        .cfi_offset %esi, -16
        pushl   %edi
        .cfi_offset %edi, -20

        andl    $-16, %esp
        subl    $16, %esp
        movl    24(%ebp), %eax          // the stack words, at 0, 4 and 8 of ESP
        movl    0(%eax), %ecx
        movl    %ecx, 0(%esp)
        movl    4(%eax), %ecx
        movl    %ecx, 4(%esp)
        movl    8(%eax), %ecx
        movl    %ecx, 8(%esp)
        movl    $0, 12(%esp)

        movl    28(%ebp), %eax
        movl    %esp, 0(%eax)           // out->espBefore

        movl    $R120_ABI_EBX, %ebx
        movl    $R120_ABI_ESI, %esi
        movl    $R120_ABI_EDI, %edi
        movl    12(%ebp), %eax
        movl    16(%ebp), %edx
        movl    20(%ebp), %ecx
        call    *8(%ebp)

        movl    28(%ebp), %eax
        movl    %esp, 4(%eax)           // out->espAfter
        movl    %ebx, 8(%eax)
        movl    %esi, 12(%eax)
        movl    %edi, 16(%eax)

        leal    -12(%ebp), %esp
        popl    %edi
        .cfi_restore %edi
        popl    %esi
        .cfi_restore %esi
        popl    %ebx
        .cfi_restore %ebx
        popl    %ebp
        .cfi_restore %ebp
        .cfi_def_cfa %esp, 4
        ret
        .cfi_endproc
        .size   r120_abi_call_register, .-r120_abi_call_register

// void r120_abi_call_stdcall_double(const void *fn, double value, AbiCall *out)
// Arguments from EBP: 8 fn, 12 value (low word), 16 value (high word), 20 out.
        .globl  r120_abi_call_stdcall_double
        .hidden r120_abi_call_stdcall_double
        .type   r120_abi_call_stdcall_double, @function
        .p2align 4
r120_abi_call_stdcall_double:
        .cfi_startproc
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        pushl   %ebx
        .cfi_offset %ebx, -12
        pushl   %esi
        .cfi_offset %esi, -16
        pushl   %edi
        .cfi_offset %edi, -20

        andl    $-16, %esp
        subl    $8, %esp                // 16-byte aligned again once the double is in
        movl    20(%ebp), %eax
        movl    %esp, 0(%eax)           // out->espBefore, before the argument
        pushl   16(%ebp)
        pushl   12(%ebp)

        movl    $R120_ABI_EBX, %ebx
        movl    $R120_ABI_ESI, %esi
        movl    $R120_ABI_EDI, %edi
        movl    $0xEAEAEAEA, %eax
        movl    $0xEDEDEDED, %edx
        movl    $0xECECECEC, %ecx
        call    *8(%ebp)

        movl    20(%ebp), %eax
        movl    %esp, 4(%eax)           // out->espAfter
        movl    %ebx, 8(%eax)
        movl    %esi, 12(%eax)
        movl    %edi, 16(%eax)

        leal    -12(%ebp), %esp
        popl    %edi
        .cfi_restore %edi
        popl    %esi
        .cfi_restore %esi
        popl    %ebx
        .cfi_restore %ebx
        popl    %ebp
        .cfi_restore %ebp
        .cfi_def_cfa %esp, 4
        ret
        .cfi_endproc
        .size   r120_abi_call_stdcall_double, .-r120_abi_call_stdcall_double

        .section .note.GNU-stack,"",@progbits
