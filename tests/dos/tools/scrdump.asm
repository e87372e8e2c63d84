; SCRDUMP FILE: writes the 4000 bytes of the colour text screen (B800h:0),
; 80 columns by 25 rows of a character and its attribute, to FILE.
        org 100h
        mov si, 81h
skip:   lodsb
        cmp al, ' '
        je skip
        dec si
        mov dx, si
find:   lodsb
        cmp al, 0Dh
        je found
        cmp al, ' '
        jne find
found:  mov byte [si-1], 0
        mov ah, 3Ch
        xor cx, cx
        int 21h
        jc fail
        mov bx, ax
        push ds
        mov ax, 0B800h
        mov ds, ax
        xor dx, dx
        mov cx, 4000
        mov ah, 40h
        int 21h
        pop ds
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h
fail:   mov ax, 4C01h
        int 21h
