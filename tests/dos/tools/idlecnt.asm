; IDLECNT: stays resident and counts the calls that give time back to a
; multitasker (INT 2Fh AX=1680h) in the BIOS's communication area
; (0040:00F0), passing each on to DOSBox, which answers it. IDLECNT S writes
; the count so far in decimal, then CR LF, to standard output, and starts it
; again from 0.
%include "resident.inc"
        cpu 386
        org 100h
        jmp install

old2f:  dd 0

handler:
        cmp ax, 1680h
        jne chain
        push es
        push word 40h
        pop es
        inc dword [es:0F0h]
        pop es
chain:
        jmp far [cs:old2f]
resident_end:

install:
        push word 40h
        pop es
        mov si, 81h
find:   lodsb
        cmp al, ' '
        je find
        cmp al, 'S'
        je show
        cmp al, 's'
        je show
        mov dword [es:0F0h], 0
        stay_resident 2Fh, old2f

show:
        mov eax, [es:0F0h]
        mov dword [es:0F0h], 0
        mov di, digits_end
        mov ebx, 10
next_digit:
        xor edx, edx
        div ebx
        add dl, '0'
        dec di
        mov [di], dl
        test eax, eax
        jnz next_digit
        mov dx, di
        mov cx, digits_end + 2
        sub cx, di
        mov bx, 1
        mov ah, 40h
        int 21h
        mov ax, 4C00h
        int 21h

digits:     times 10 db 0
digits_end: db 13, 10
