// The program's first instructions: DOS has set CS:IP and SS:SP from the
// .EXE header and left DS and ES on the program segment prefix. The data
// segment becomes DS and ES as well, the prefix's segment is kept for the
// command tail and the environment, the uninitialised data is cleared and
// the upper halves of the 32-bit registers that the compiled code uses as
// addresses are made zero; then the C++ start-up takes over.
//
// Before all that, DOS's critical-error call (INT 24h) is answered by the
// program itself: DOS's own answer asks "Abort, Retry, Fail?" over the
// door's screen and waits for a key on the caller's node. Ours fails the
// call, which then comes back with its error for the program's own wait,
// stop line and log. DOS puts the old vector back from the prefix when the
// program ends.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        pushw   %cs
        popw    %ds
        movw    $fail_the_call, %dx
        movw    $0x2524, %ax
        int     $0x21
        movw    %es, %dx
        movw    %ss, %bx
        movw    %bx, %ds
        movw    %bx, %es
        cld
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        // After the clearing: the segment's word lies in that data.
        movw    %dx, dos_prefix_segment
        movzwl  %sp, %esp
        xorl    %ebp, %ebp
        calll   dos_start
        // dos_start ends the process; nothing comes back here.
        hlt

        // AL 3: fail the call in progress; every other register as it was.
fail_the_call:
        movb    $3, %al
        iret

        // No executable stack asked of the linker.
        .section .note.GNU-stack, "", @progbits
