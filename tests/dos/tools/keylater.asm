; KEYLATER: stays resident and puts the Enter key in the BIOS's keyboard
; buffer some two seconds (36 clock ticks) later, as a caller would press it.
        org 100h
start:  jmp install
old:    dd 0
count:  dw 36
tick:   pushf
        call far [cs:old]
        cmp word [cs:count], 0
        je .done
        dec word [cs:count]
        jnz .done
        push ax
        push cx
        mov ah, 05h
        mov cx, 1C0Dh
        int 16h
        pop cx
        pop ax
.done:  iret
install:
        mov ax, 351Ch
        int 21h
        mov [old], bx
        mov [old+2], es
        mov ax, 251Ch
        mov dx, tick
        int 21h
        mov dx, (install - $$ + 100h + 15) / 16
        mov ax, 3100h
        int 21h
