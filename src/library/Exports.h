#pragma once

#include <cstdint>

// The functions the host calls by name. On 32-bit x86 they keep the host's
// conventions exactly: DBSyncXE and Ex_F_RDisponibilidadeQuartos take their
// arguments in EAX, EDX, ECX (register convention), SetEmpresa is stdcall
// with one 8-byte double on the stack, which it removes. Elsewhere they use
// the platform's own convention.
//
// The host keeps its stack only 4-byte aligned, so on 32-bit x86 each
// export realigns it to 16 bytes on entry (R120_ENTRY) before any of the
// library's code runs. Every export then passes ExportBoundary: on Windows
// an error reaches the host as a structured exception (see
// ExportBoundary.h); elsewhere it leaves as a C++ exception derived from
// std::exception, whose what() is the message in UTF-8.

#if defined(_MSC_VER) && defined(_M_IX86) && !defined(__clang__)
// cl.exe has no EAX/EDX/ECX convention: it would silently build exports the
// host cannot call. Build the 32-bit library with MinGW.
#error "The 32-bit exports need GCC or Clang (regparm and stdcall); build with MinGW"
#endif

#if defined(__i386__)
#define R120_REGISTER __attribute__((regparm(3)))
#define R120_STDCALL __attribute__((stdcall))
// Realigns the stack to 16 bytes on entry. For a regparm(3) function GCC
// keeps the incoming stack pointer in another register than ECX (EDI);
// tst_abi calls every export at each misalignment.
#define R120_ENTRY __attribute__((force_align_arg_pointer))
#else
#define R120_REGISTER
#define R120_STDCALL
#define R120_ENTRY
#endif

#if defined(_WIN32)
#define R120_EXPORT __declspec(dllexport)
#else
#define R120_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// `unused1` and `unused2` are passed by the host and never read;
// `settings` is the zero-terminated NAME=VALUE text in the ANSI code page.
R120_EXPORT R120_ENTRY R120_REGISTER void DBSyncXE(std::int32_t unused1, std::int32_t unused2,
                                                   const char *settings);
R120_EXPORT R120_ENTRY R120_STDCALL void SetEmpresa(double codigoEmpresa);
R120_EXPORT R120_ENTRY void LibExit();
// Only the low byte of `modal` counts (nonzero: modal).
R120_EXPORT R120_ENTRY R120_REGISTER void Ex_F_RDisponibilidadeQuartos(std::int32_t unused,
                                                                       std::int32_t modal);

} // extern "C"
