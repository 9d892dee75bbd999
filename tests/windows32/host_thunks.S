// The thunk declared in HostThunks.h (i686 Windows, GNU assembler).
#include "HostThunks.h"

        .text

// void host_call(const HostSetup *setup, HostCall *out)
// Arguments from EBP: 8 setup, 12 out.
        .globl  _host_call
        .def    _host_call; .scl 2; .type 32; .endef
        .p2align 4
_host_call:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %ebp, _frame
        movl    12(%ebp), %eax
        movl    %eax, _result
        movl    $0, CALL_RAISED(%eax)
        fnstcw  _callerX87
        stmxcsr _callerMxcsr

        // The host's exception frame: a registration record at EBP - 20,
        // linked at the head of the thread's chain.
        pushl   $_host_frame_handler
        pushl   %fs:0
        movl    %esp, %fs:0

        movl    8(%ebp), %esi           // the setup
        andl    $-16, %esp
        subl    $48, %esp
        addl    SETUP_MISALIGNMENT(%esi), %esp
        movl    SETUP_STACK+0(%esi), %eax
        movl    %eax, 0(%esp)
        movl    SETUP_STACK+4(%esi), %eax
        movl    %eax, 4(%esp)
        movl    SETUP_STACK+8(%esi), %eax
        movl    %eax, 8(%esp)
        movl    SETUP_STACK+12(%esi), %eax
        movl    %eax, 12(%esp)
        movl    SETUP_FN(%esi), %eax
        movl    %eax, _callee

        fnclex
        fldcw   SETUP_X87(%esi)
        ldmxcsr SETUP_MXCSR(%esi)
        cld
        movl    _result, %eax
        movl    %esp, CALL_ESP_BEFORE(%eax)

        movl    SETUP_EDX(%esi), %edx
        movl    SETUP_ECX(%esi), %ecx
        movl    SETUP_EAX(%esi), %eax
        movl    $HOST_EBX, %ebx
        movl    $HOST_ESI, %esi
        movl    $HOST_EDI, %edi
        movl    $HOST_EBP, %ebp
        call    *_callee

        movl    %eax, _scratch
        movl    _result, %eax
        movl    %esp, CALL_ESP_AFTER(%eax)
        movl    %ebx, CALL_EBX(%eax)
        movl    %esi, CALL_ESI(%eax)
        movl    %edi, CALL_EDI(%eax)
        movl    %ebp, CALL_EBP(%eax)
        pushfl
        popl    CALL_EFLAGS(%eax)
        movl    $0, CALL_X87(%eax)
        fnstcw  CALL_X87(%eax)
        stmxcsr CALL_MXCSR(%eax)
        jmp     .Lleave

        // host_resume: the handler has unwound the chain down to our record
        // and comes here; ESP and EBP are whatever it left.
        .globl  _host_resume
        .def    _host_resume; .scl 2; .type 32; .endef
_host_resume:
        movl    _result, %eax
        movl    $1, CALL_RAISED(%eax)

.Lleave:
        // The caller's state back, whatever the callee left.
        cld
        fnclex
        fldcw   _callerX87
        ldmxcsr _callerMxcsr
        movl    _frame, %ebp
        leal    -20(%ebp), %esp
        popl    %fs:0                   // our record off the chain
        addl    $4, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

        .bss
        .p2align 2
_frame:         .zero 4
_result:        .zero 4
_callee:        .zero 4
_scratch:       .zero 4
_callerMxcsr:   .zero 4
_callerX87:     .zero 4
