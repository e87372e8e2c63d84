; KEYLEFT: waits some four seconds (72 clock ticks), then ends with status 1
; when a key waits in the BIOS's keyboard buffer, 0 when none does.
        org 100h
        push ds
        mov ax, 40h
        mov ds, ax
        mov bx, [6Ch]
again:   mov ax, [6Ch]
        sub ax, bx
        cmp ax, 72
        jb again
        pop ds
        mov ah, 01h
        int 16h
        mov ax, 4C00h
        jz none
        mov al, 1
none:   int 21h
