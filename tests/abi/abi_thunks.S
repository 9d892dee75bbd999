// The thunk declared in AbiThunks.h. It hands the callee EBP as a plain
// register, so it keeps its own frame pointer in two places: a static word,
// from which it finds its frame once the callee has returned (whatever the
// callee did to ESP), and a stack slot above the callee's words, through
// which its CFI finds the frame while an exception unwinds from the callee
// into the C++ caller (which gets EBX, ESI, EDI and EBP back from the slots
// saved here).

#include "AbiThunks.h"

        .text

// void r120_abi_call(const AbiSetup *setup, AbiCall *out)
// Arguments from EBP: 8 setup, 12 out.
        .globl  r120_abi_call
        .hidden r120_abi_call
        .type   r120_abi_call, @function
        .p2align 4
r120_abi_call:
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

        call    1f                      // EBX: the GOT, for the static words
1:      popl    %ebx
        addl    $_GLOBAL_OFFSET_TABLE_+(.-1b), %ebx
        movl    %ebp, frame@GOTOFF(%ebx)
        movl    12(%ebp), %eax
        movl    %eax, result@GOTOFF(%ebx)
        fnstcw  callerX87@GOTOFF(%ebx)
        stmxcsr callerMxcsr@GOTOFF(%ebx)

        movl    8(%ebp), %esi           // the setup
        andl    $-16, %esp
        subl    $48, %esp
        addl    R120_ABI_SETUP_MISALIGNMENT(%esi), %esp
        movl    R120_ABI_SETUP_STACK+0(%esi), %eax
        movl    %eax, 0(%esp)
        movl    R120_ABI_SETUP_STACK+4(%esi), %eax
        movl    %eax, 4(%esp)
        movl    R120_ABI_SETUP_STACK+8(%esi), %eax
        movl    %eax, 8(%esp)
        movl    R120_ABI_SETUP_STACK+12(%esi), %eax
        movl    %eax, 12(%esp)
        movl    R120_ABI_SETUP_FN(%esi), %eax
        movl    %eax, 16(%esp)
        movl    %ebp, 20(%esp)
        // Until the callee returns, the frame is found through 20(%esp):
        // CFA = *(ESP + 20) + 8 (DW_CFA_def_cfa_expression: DW_OP_breg4 20,
        // DW_OP_deref, DW_OP_plus_uconst 8).
        .cfi_escape 0x0f, 0x05, 0x74, 0x14, 0x06, 0x23, 0x08

        fldcw   R120_ABI_SETUP_X87(%esi)
        ldmxcsr R120_ABI_SETUP_MXCSR(%esi)
        cld
        movl    result@GOTOFF(%ebx), %eax
        movl    %esp, R120_ABI_CALL_ESP_BEFORE(%eax)

        movl    R120_ABI_SETUP_EDX(%esi), %edx
        movl    R120_ABI_SETUP_ECX(%esi), %ecx
        movl    R120_ABI_SETUP_EAX(%esi), %eax
        movl    $R120_ABI_EBX, %ebx
        movl    $R120_ABI_ESI, %esi
        movl    $R120_ABI_EDI, %edi
        movl    $R120_ABI_EBP, %ebp
        call    *16(%esp)

        movl    %esp, %eax
        call    2f                      // ECX: the GOT again
2:      popl    %ecx
        addl    $_GLOBAL_OFFSET_TABLE_+(.-2b), %ecx
        movl    result@GOTOFF(%ecx), %edx
        movl    %eax, R120_ABI_CALL_ESP_AFTER(%edx)
        movl    %ebx, R120_ABI_CALL_EBX(%edx)
        movl    %esi, R120_ABI_CALL_ESI(%edx)
        movl    %edi, R120_ABI_CALL_EDI(%edx)
        movl    %ebp, R120_ABI_CALL_EBP(%edx)
        pushfl
        popl    %eax
        movl    %eax, R120_ABI_CALL_EFLAGS(%edx)
        movl    $0, R120_ABI_CALL_X87(%edx)
        fnstcw  R120_ABI_CALL_X87(%edx)
        stmxcsr R120_ABI_CALL_MXCSR(%edx)

        // The caller's state back, whatever the callee left.
        cld
        fnclex
        fldcw   callerX87@GOTOFF(%ecx)
        ldmxcsr callerMxcsr@GOTOFF(%ecx)
        movl    frame@GOTOFF(%ecx), %ebp
        .cfi_def_cfa %ebp, 8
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
        .size   r120_abi_call, .-r120_abi_call

// void r120_abi_rude_probe()
        .globl  r120_abi_rude_probe
        .hidden r120_abi_rude_probe
        .type   r120_abi_rude_probe, @function
        .p2align 4
r120_abi_rude_probe:
        .cfi_startproc
        movl    $0, %ebp
        std
        pushl   $0x9FC0
        .cfi_adjust_cfa_offset 4
        ldmxcsr (%esp)
        movl    $0x0F7F, (%esp)
        fldcw   (%esp)
        popl    %eax
        .cfi_adjust_cfa_offset -4
        ret     $4
        .cfi_endproc
        .size   r120_abi_rude_probe, .-r120_abi_rude_probe

        .bss
        .p2align 2
frame:          .zero 4
result:         .zero 4
callerMxcsr:    .zero 4
callerX87:      .zero 4

        .section .note.GNU-stack,"",@progbits
